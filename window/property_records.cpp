/*
 * Builds, at compile time, a fixed byte record of property entries for the main window and for
 * each of its controls, by joining typed entries (Int, Bool, Str, Color) with + in a set order.
 * Every control record begins with the same eleven entries from head, and popup and label add the
 * entries shared by their kind, so only name, place, tab index and text vary between controls of
 * one kind. The static_asserts pin each finished record's size, and window_records hands the
 * records out as read-only byte spans.
 */
#include "window/property_records.h"

#include <limits>

namespace {

using namespace records;

// The smallest 32-bit value, written as the Index entry of every control record through head.
constexpr std::int32_t kNotInControlArray = std::numeric_limits<std::int32_t>::min();

// Twenty-one entries for the window itself: a 332 by 225 window whose minimum size is 64 by 64,
// with a white back colour, resizeable and with a minimize button but no maximize button.
constexpr auto kWindow1 =
    Int("Placement", 0) + Int("Width", 332) + Int("Height", 225) + Int("MinWidth", 64) +
    Int("MinHeight", 64) + Int("MaxWidth", 32000) + Int("MaxHeight", 32000) + Int("Frame", 0) +
    Bool("Composite", false) + Bool("HasBackColor", true) + Color("BackColor", kWhite, kWhite, kWhite) +
    Str("Title", "PondWhirl Data Downloader") + Bool("Visible", true) + Bool("FullScreen", false) +
    Bool("MenuBarVisible", true) + Bool("CloseButton", true) + Bool("Resizeable", true) +
    Bool("LiveResize", true) + Bool("MaximizeButton", false) + Bool("MinimizeButton", true) +
    Int("MacProcID", 0);

// Entries 1 to 11, alike in every control's record.
template <std::size_t L>
constexpr auto head(const char (&name)[L], std::int32_t left, std::int32_t top, std::int32_t width,
                    std::int32_t height)
{
    // Every control is locked to the left and top edges only and sits in tab panel 0; name is
    // taken as an array so that its length L is known at compile time.
    return Str("Name", name) + Int("Index", kNotInControlArray) + Int("Left", left) + Int("Top", top) +
           Int("Width", width) + Int("Height", height) + Bool("LockLeft", true) + Bool("LockTop", true) +
           Bool("LockRight", false) + Bool("LockBottom", false) + Int("TabPanelIndex", 0);
}

// A 125 by 174 canvas at the window's top edge, left 105, last in tab order, and never taking
// focus.
constexpr auto kCanvas1 =
    head("Canvas1", 105, 0, 125, 174) + Int("TabIndex", 7) + Bool("TabStop", true) + Bool("Visible", true) +
    Str("HelpTag", "") + Bool("AutoDeactivate", true) + Bool("Enabled", true) + Bool("UseFocusRing", true) +
    Bool("AcceptFocus", false) + Bool("AcceptTabs", false) + Bool("DoubleBuffer", false) +
    Bool("EraseBackground", true) + Str("InitialParent", "");

// The key field at (135, 63), 177 by 22, first in tab order; its Text starts empty and loadKey in
// window/stored_key.cpp fills it from the preferences file.
constexpr auto kApikeyfield =
    head("apikeyfield", 135, 63, 177, 22) + Int("TabIndex", 0) + Bool("TabStop", true) + Bool("Border", true) +
    Bool("Password", false) + Bool("UseFocusRing", true) + Color("TextColor", kBlack, kBlack, kBlack) +
    Color("BackColor", kWhite, kWhite, kWhite) + Bool("Enabled", true) + Str("Format", "") +
    Bool("Visible", true) + Str("HelpTag", "") + Bool("AutoDeactivate", true) + Str("TextFont", "System") +
    Bool("Bold", false) + Bool("Italic", false) + Bool("Underline", false) + Str("CueText", "") +
    Str("Text", "") + Str("Mask", "") + Bool("ReadOnly", false) + Int("LimitText", 0) +
    Bool("AcceptTabs", false) + Int("Alignment", 0) + Str("DataSource", "") + Str("DataField", "");

template <std::size_t L, std::size_t V>
constexpr auto popup(const char (&name)[L], std::int32_t top, std::int32_t tabIndex, const char (&rows)[V])
{
    // Every popup sits at left 135, 177 wide and 20 high; ListIndex 0 selects its first row at the
    // start.
    return head(name, 135, top, 177, 20) + Int("TabIndex", tabIndex) + Bool("TabStop", true) +
           Bool("Enabled", true) + Str("InitialValue", rows) + Int("ListIndex", 0) + Bool("Visible", true) +
           Str("HelpTag", "") + Bool("AutoDeactivate", true) + Str("TextFont", "System") + Bool("Bold", false) +
           Bool("Italic", false) + Bool("Underline", false) + Str("DataSource", "") + Str("DataField", "") +
           Str("InitialParent", "");
}

// A single row at the start, which is why the tests count 1 row when no profiles were listed and 3
// after the list loads.
constexpr auto kProfilemenu = popup("profilemenu", 97, 1, "Select One");
// Rows are separated by carriage returns. What each platform row requests (segment and
// tag) is in client/platform_table.cpp, the fake service's tag for each segment in
// tests/support/fake_service.cpp (TagForSegment), the row count in tests/e2e/first_start.sh.
constexpr auto kPlatformmenu = popup("platformmenu", 129, 4, "Microblogging\rWebsite\rVideo\rFacebook");

template <std::size_t L, std::size_t V>
constexpr auto label(const char (&name)[L], std::int32_t top, std::int32_t tabIndex, const char (&text)[V])
{
    // Every label sits at left 23, 100 wide and 20 high, left-aligned on one line.
    return head(name, 23, top, 100, 20) + Int("TabIndex", tabIndex) + Str("Text", text) + Int("TextAlign", 0) +
           Color("TextColor", kBlack, kBlack, kBlack) + Bool("Multiline", false) + Bool("Enabled", true) +
           Bool("Visible", true) + Str("HelpTag", "") + Bool("AutoDeactivate", true) +
           Str("TextFont", "System") + Bool("Bold", false) + Bool("Italic", false) + Bool("Underline", false) +
           Str("DataSource", "") + Str("DataField", "") + Str("InitialParent", "");
}

// The labels' tab indices 2, 3 and 5 fall between the key field (0), profilemenu (1), platformmenu
// (4), the button (6) and the canvas (7).
constexpr auto kStaticText1 = label("StaticText1", 65, 2, "Your API Key");
constexpr auto kStaticText2 = label("StaticText2", 97, 3, "Profile:");
constexpr auto kStaticText3 = label("StaticText3", 129, 5, "Platform:");

// The caption as laid out; Event_Open and loadKey set it to Validate API Key when no usable key is
// stored, so this one shows only after a key is found.
constexpr auto kPushButton1 =
    head("PushButton1", 23, 161, 289, 20) + Int("TabIndex", 6) + Bool("TabStop", true) +
    Str("Caption", "Fetch Via API") + Bool("Default", false) + Bool("Cancel", false) + Bool("Enabled", true) +
    Bool("Visible", true) + Str("HelpTag", "") + Bool("AutoDeactivate", true) + Str("TextFont", "System") +
    Bool("Bold", false) + Bool("Italic", false) + Bool("Underline", false) + Str("InitialParent", "");

// Unlike the other controls, the progress bar has no TabIndex or TabStop entries, and it starts at
// 0 of a maximum of 100.
constexpr auto kProgressBar1 =
    head("ProgressBar1", 23, 193, 289, 20) + Bool("Visible", true) + Str("HelpTag", "") +
    Bool("AutoDeactivate", true) + Bool("Enabled", true) + Int("Value", 0) + Int("Maximum", 100) +
    Str("InitialParent", "");

// The records' sizes are part of their format: a changed entry shows here first.
static_assert(kWindow1.size() == 292);
static_assert(kCanvas1.size() == 280);
static_assert(kApikeyfield.size() == 418);
static_assert(kProfilemenu.size() == 328);
static_assert(kStaticText1.size() == 337);
static_assert(kStaticText2.size() == 333);
static_assert(kPlatformmenu.size() == 355);
static_assert(kStaticText3.size() == 334);
static_assert(kPushButton1.size() == 300);
static_assert(kProgressBar1.size() == 215);

} // namespace

namespace window_records {

// Each span views a namespace-scope constant, so it stays valid for the whole run.
std::span<const std::uint8_t> Window1() { return kWindow1; }
std::span<const std::uint8_t> Canvas1() { return kCanvas1; }
std::span<const std::uint8_t> apikeyfield() { return kApikeyfield; }
std::span<const std::uint8_t> profilemenu() { return kProfilemenu; }
std::span<const std::uint8_t> StaticText1() { return kStaticText1; }
std::span<const std::uint8_t> StaticText2() { return kStaticText2; }
std::span<const std::uint8_t> platformmenu() { return kPlatformmenu; }
std::span<const std::uint8_t> StaticText3() { return kStaticText3; }
std::span<const std::uint8_t> PushButton1() { return kPushButton1; }
std::span<const std::uint8_t> ProgressBar1() { return kProgressBar1; }

} // namespace window_records

/*
 * Runs one command line on a given runner and judges it: each Run variant executes the line, then
 * Finished copies the runner's exit code, standard error and flags into a FinishedLine for
 * commands::LineOutcome.
 */
#include "client/run_line.h"

#include "client/command_lines.h"

#include "platform/runtime.h"

namespace client {

commands::FinishedLine Finished(const platform::Shell& shell)
{
    commands::FinishedLine line;
    line.exitCode = shell.ExitCode();
    line.errorOutput = shell.ErrorOutput();
    // A quit asked by the time the line is collected counts as ended, so LineOutcome returns Ended
    // before any other check.
    line.ended = shell.Ended() || platform::QuitRequested();
    line.cut = shell.OutputCut();
    line.tooLong = shell.TooLong();
    return line;
}

commands::Outcome Run(platform::Shell& shell, const QString& commandLine)
{
    shell.Execute(commandLine);
    return commands::LineOutcome(Finished(shell));
}

commands::Outcome RunReading(platform::Shell& shell, const QString& commandLine)
{
    shell.SetOutputLimit(commands::kAnswerBound);
    shell.Execute(commandLine);
    // Put back to no limit, so that later lines on the same runner are not cut at the answer
    // bound.
    shell.SetOutputLimit(0);
    return commands::LineOutcome(Finished(shell));
}

commands::Outcome RunAppending(platform::Shell& shell, const QString& commandLine, const platform::FolderItem& target)
{
    shell.ExecuteAppending(commandLine, target);
    return commands::LineOutcome(Finished(shell));
}

} // namespace client

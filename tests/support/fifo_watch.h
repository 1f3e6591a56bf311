#pragma once
// A bound on anything that might wait on a FIFO: made before the code under test runs,
// it lets go whatever still waits to open one of its FIFOs for reading when its time is
// up, so a test fails instead of hanging. Header-only.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pwtest {

class FifoWatch {
public:
    explicit FifoWatch(const QStringList& fifos, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        for (const QString& fifo : fifos)
            paths_.push_back(QFile::encodeName(fifo));
        thread_ = std::thread([this, limit] { watch(limit); });
    }
    ~FifoWatch()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Whether something still waited on a FIFO when the time was up and had to be let go.
    bool released() const { return released_; }

private:
    void watch(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return stop_; }))
            return;
        // Time is up: a writer's open succeeds without waiting only while a reader has the
        // FIFO open (or waits to open it), and it ends that reader's wait; closed again
        // at once, the reader sees the FIFO's end.
        while (!stop_) {
            for (const QByteArray& path : paths_) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    released_ = true;
                    ::close(fd);
                }
            }
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; });
        }
    }

    std::vector<QByteArray> paths_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> released_{false};
    std::thread thread_;
};

} // namespace pwtest

// A server of one picture at many paths ("/p/<n>.png") for the image pipeline's tests, sent at a
// pace the test keeps in step with the main loop's virtual time: each answer sends `perTick`
// bytes when its request comes, and as many more at each tick(), or, at a pace of two steps,
// `first` bytes when its request comes and `then` more every `everyTicks` ticks (the first of
// those sooner when the pace says so). The picture goes
// with its length, or chunked without one; a chunked answer may hold its last chunk for some
// ticks after its bytes (or until the test lets it go). An answer may go on past the picture with junk, up to
// a length given (which it announces when it goes with its length). It records the requests, the answers
// under way (at once) and the bytes written.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf::test {

class PacedPictureServer {
public:
    enum class Sending { withLength, chunked };

    // What the server knows of one answer.
    struct Answer {
        std::string path;
        int since = 0;
        std::size_t written = 0;
        bool underWay = false;
    };

    // `first` bytes when the request comes, then `then` more every `everyTicks` ticks, the first
    // of them after `firstThenAfterTicks` ticks (everyTicks when 0).
    struct Pace {
        std::size_t first = 0;
        std::size_t then = 0;
        int everyTicks = 1;
        int firstThenAfterTicks = 0;
    };

    PacedPictureServer(std::string picture, std::size_t perTick, Sending sending = Sending::withLength,
                       int lastChunkAfterTicks = 0)
        : PacedPictureServer(std::move(picture), Pace{perTick, perTick, 1}, sending, lastChunkAfterTicks) {}
    // Each answer is `length` bytes long when that is longer than the picture.
    PacedPictureServer(std::string picture, Pace pace, Sending sending = Sending::withLength,
                       int lastChunkAfterTicks = 0, std::size_t length = 0)
        : m_picture(std::move(picture)),
          m_length(std::max(length, m_picture.size())),
          m_pace(pace),
          m_sending(sending),
          m_lastChunkAfterTicks(lastChunkAfterTicks) {
        // A write to a connection the client closed fails instead of ending the process.
        m_previousPipeHandler = ::signal(SIGPIPE, SIG_IGN);
        // An answer waiting to send keeps its thread, also once its client has gone.
        m_server.server().new_task_queue = [] { return new httplib::ThreadPool(64); };
        // A transfer its client holds for room may wait long in real time while virtual time
        // stands still: its write waits for it.
        m_server.server().set_write_timeout(600, 0);
        m_server.server().Get(
            R"(/p/(\d+)\.png)", [this, sending](const httplib::Request& request, httplib::Response& res) {
                int answer = 0;
                {
                    std::lock_guard lock(m_mutex);
                    answer = static_cast<int>(m_answers.size());
                    m_answers.push_back({request.path, m_ticks, 0, true});
                    ++m_underWay;
                    m_mostAtOnce = std::max(m_mostAtOnce, m_underWay);
                }
                wakeMainLoop();
                const auto ended = [this, answer](bool) {
                    {
                        std::lock_guard lock(m_mutex);
                        m_answers[static_cast<std::size_t>(answer)].underWay = false;
                        --m_underWay;
                    }
                    wakeMainLoop();
                };
                if (sending == Sending::withLength) {
                    res.set_content_provider(
                        m_length, "image/png",
                        [this, answer](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                            return send(answer, offset, length, sink);
                        },
                        ended);
                } else {
                    res.set_chunked_content_provider(
                        "image/png",
                        [this, answer](std::size_t offset, httplib::DataSink& sink) {
                            if (offset < m_length) {
                                return send(answer, offset, m_length - offset, sink);
                            }
                            // Its last chunk, once its ticks have passed.
                            std::unique_lock lock(m_mutex);
                            m_changed.wait(lock, [&] {
                                return m_stopping ||
                                       (!m_endsHeld &&
                                        m_ticks - m_answers[static_cast<std::size_t>(answer)].since >=
                                            m_lastChunkAfterTicks);
                            });
                            if (m_stopping) {
                                return false;
                            }
                            lock.unlock();
                            sink.done();
                            return true;
                        },
                        ended);
                }
            });
        m_server.start();
    }
    ~PacedPictureServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_server.stop();
        ::signal(SIGPIPE, m_previousPipeHandler);
    }
    PacedPictureServer(const PacedPictureServer&) = delete;
    PacedPictureServer& operator=(const PacedPictureServer&) = delete;

    // Each answer under way may send `perTick` bytes more.
    void tick() {
        {
            std::lock_guard lock(m_mutex);
            ++m_ticks;
        }
        m_changed.notify_all();
    }
    // Chunked answers hold their last chunks, whatever their pace, until let go: as a server's
    // thread the machine has not scheduled yet would.
    void holdEnds(bool held) {
        {
            std::lock_guard lock(m_mutex);
            m_endsHeld = held;
        }
        m_changed.notify_all();
    }
    // Whether every answer under way has written what it may.
    bool settled() const {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_answers.size(); ++i) {
            if (m_answers[i].underWay && m_answers[i].written < allowance(static_cast<int>(i))) {
                return false;
            }
        }
        return true;
    }
    std::vector<Answer> answers() const {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }
    // The bytes answer `index` may have written by now.
    std::size_t allowed(std::size_t index) const {
        std::lock_guard lock(m_mutex);
        return allowance(static_cast<int>(index));
    }
    // Whether answer `index` may have ended by now: it may have written all its bytes, and, sent
    // chunked, its last chunk's ticks have passed. Until its client's transfer ends, the server's
    // thread may still be on its way to the end.
    bool mayHaveEnded(std::size_t index) const {
        std::lock_guard lock(m_mutex);
        const auto& answer = m_answers[index];
        return allowance(static_cast<int>(index)) >= m_length &&
               (m_sending == Sending::withLength || m_ticks - answer.since >= m_lastChunkAfterTicks);
    }
    std::size_t written() const {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    std::vector<std::string> requested() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> paths;
        for (const auto& answer : m_answers) {
            paths.push_back(answer.path);
        }
        return paths;
    }
    std::size_t underWay() const {
        std::lock_guard lock(m_mutex);
        return m_underWay;
    }
    std::size_t mostAtOnce() const {
        std::lock_guard lock(m_mutex);
        return m_mostAtOnce;
    }
    std::string url(int n) const { return m_server.baseUrl() + "/p/" + std::to_string(n) + ".png"; }
    std::string origin() const { return m_server.baseUrl(); }

private:
    // Writes what answer `answer` may send of the picture (and the junk after it) from `offset`,
    // once it may send any.
    bool send(int answer, std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::size_t n = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || allowance(answer) > offset; });
            if (m_stopping) {
                return false;
            }
            n = std::min(length, allowance(answer) - offset);
        }
        static const std::string junk(64u << 10, '\x5a');
        const bool inPicture = offset < m_picture.size();
        n = std::min(n, inPicture ? m_picture.size() - offset : junk.size());
        const bool written = sink.write(inPicture ? m_picture.data() + offset : junk.data(), n);
        if (written) {
            std::lock_guard lock(m_mutex);
            m_answers[static_cast<std::size_t>(answer)].written += n;
            m_written += n;
        }
        wakeMainLoop();
        return written;
    }

    // Under the lock: the bytes answer `answer` may have written by now.
    std::size_t allowance(int answer) const {
        const int ticks = m_ticks - m_answers[static_cast<std::size_t>(answer)].since;
        const int firstThen = m_pace.firstThenAfterTicks > 0 ? m_pace.firstThenAfterTicks : m_pace.everyTicks;
        const std::size_t thens =
            ticks < firstThen ? 0 : 1 + static_cast<std::size_t>((ticks - firstThen) / m_pace.everyTicks);
        return std::min(m_length, m_pace.first + m_pace.then * thens);
    }
    // The test waits on the main loop, which looks at what it waits for after each turn.
    static void wakeMainLoop() {
        MainLoop::shared().post([] {});
    }

    const std::string m_picture;
    const std::size_t m_length;
    const Pace m_pace;
    const Sending m_sending;
    const int m_lastChunkAfterTicks;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Answer> m_answers;
    int m_ticks = 0;
    std::size_t m_underWay = 0;
    std::size_t m_mostAtOnce = 0;
    std::size_t m_written = 0;
    bool m_endsHeld = false;
    bool m_stopping = false;
    void (*m_previousPipeHandler)(int) = nullptr;
    // Last: stopped first, while what its handlers touch is still there.
    LoopbackServer m_server;
};

}  // namespace pf::test

// Holds a test server's answers until the test lets them go, as a server that has taken a request
// and does not answer. The server's handler calls hold() with the request's name (a bot uuid,
// say); the request is held under a key made of that name and how many requests of that name came
// before: "W1" for the first, "W1#2" for the second, and so on. Each request held wakes the main
// loop, so that a virtual clock's runUntil() sees it come; one held for 10 s of real time goes on
// anyway, so that the server's stop never waits for ever. Any thread.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace pf::test {

class HeldAnswers {
public:
    // On the server's thread: waits until the request is let go, then gives its number among
    // the requests of `name` (1 for the first).
    int hold(const std::string& name);
    // Whether the request of that key is being held now.
    bool isHeld(const std::string& key) const;
    // Lets the request of that key go, now or when it comes.
    void release(const std::string& key);
    // Lets every request go, now and from now on.
    void releaseAll();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, int> m_arrivals;
    std::set<std::string> m_held;
    std::set<std::string> m_released;
    bool m_all = false;
};

}  // namespace pf::test

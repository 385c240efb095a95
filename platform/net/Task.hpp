// Tasks and continuations: a value or an error that arrives later, possibly on another thread.
//
// A TaskCompletionSource<T> completes its Task<T> exactly once: the first setResult/setError
// wins and later ones are ignored (thread-safe). Continuations run on the executor they were
// registered with; `mainExecutor()` always hops to the main loop, so a host completion made on
// any thread is marshalled back to main. `Task<std::optional<X>>` keeps "empty" (a completed
// task whose value is nullopt) apart from "no value yet".
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"

namespace pf {

using Executor = std::function<void(std::function<void()>)>;

// Runs work on the main loop, on a later turn.
Executor mainExecutor();
// Runs work inline, on whichever thread completes the task.
Executor immediateExecutor();

// The value of a task that carries none.
struct Unit {
    friend bool operator==(Unit, Unit) { return true; }
};

template <class T>
class Task;

namespace detail {
template <class T>
struct TaskState {
    std::mutex mutex;
    bool completed = false;
    std::optional<T> value;
    std::optional<Error> error;
    // Each is given the state when the task completes, rather than holding it: a state that
    // held continuations referring back to it would never be freed when nobody completes it.
    std::vector<std::function<void(const std::shared_ptr<TaskState>&)>> continuations;
};
template <class R>
struct TaskOf {
    using type = R;
};
template <>
struct TaskOf<void> {
    using type = Unit;
};
}  // namespace detail

template <class T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : m_state(std::make_shared<detail::TaskState<T>>()) {}

    Task<T> task() const { return Task<T>(m_state); }

    // Returns false when the task was already completed (the value is then dropped).
    bool setResult(T value) { return complete(std::move(value), std::nullopt); }
    bool setError(Error error) { return complete(std::nullopt, std::move(error)); }

private:
    bool complete(std::optional<T> value, std::optional<Error> error) {
        std::vector<std::function<void(const std::shared_ptr<detail::TaskState<T>>&)>> continuations;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->completed) {
                return false;
            }
            m_state->completed = true;
            m_state->value = std::move(value);
            m_state->error = std::move(error);
            continuations.swap(m_state->continuations);
        }
        for (auto& c : continuations) {
            c(m_state);
        }
        return true;
    }
    std::shared_ptr<detail::TaskState<T>> m_state;
};

template <class T>
class Task {
public:
    bool isCompleted() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->completed;
    }
    // The value of a task completed without error; none otherwise.
    std::optional<T> result() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->value;
    }
    std::optional<Error> error() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->error;
    }
    bool isFaulted() const { return error().has_value(); }

    // Runs `fn(task)` on `executor` once this task completes (at once if it already has).
    // The returned task completes with fn's return value (Unit for void).
    template <class F>
    auto continueWith(Executor executor, F fn) const
        -> Task<typename detail::TaskOf<std::invoke_result_t<F, Task<T>>>::type> {
        using R = std::invoke_result_t<F, Task<T>>;
        using Out = typename detail::TaskOf<R>::type;
        TaskCompletionSource<Out> next;
        // The continuation holds no reference to this task: it gets the task's state when it
        // is scheduled, and the work it hands to the executor keeps the task until it has run.
        auto schedule = [executor = std::move(executor), fn = std::move(fn),
                         next](const std::shared_ptr<detail::TaskState<T>>& state) mutable {
            executor([self = Task<T>(state), fn = std::move(fn), next]() mutable {
                if constexpr (std::is_void_v<R>) {
                    fn(self);
                    next.setResult(Unit{});
                } else {
                    next.setResult(fn(self));
                }
            });
        };
        bool runNow = false;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->completed) {
                runNow = true;
            } else {
                m_state->continuations.push_back(std::move(schedule));
            }
        }
        if (runNow) {
            schedule(m_state);
        }
        return next.task();
    }

    static Task fromResult(T value) {
        TaskCompletionSource<T> source;
        source.setResult(std::move(value));
        return source.task();
    }
    static Task fromError(Error error) {
        TaskCompletionSource<T> source;
        source.setError(std::move(error));
        return source.task();
    }

private:
    friend class TaskCompletionSource<T>;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::TaskState<T>> m_state;
};

inline constexpr const char* kTaskErrorDomain = "pf.task";

// Completes when every task has: with their values in task order, or, when any failed, with an
// aggregate error whose description joins the failures' descriptions in task order.
template <class T>
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
    TaskCompletionSource<std::vector<T>> source;
    if (tasks.empty()) {
        source.setResult({});
        return source.task();
    }
    struct Shared {
        std::mutex mutex;
        std::size_t remaining;
        std::vector<std::optional<T>> values;
        std::vector<std::optional<Error>> errors;
    };
    auto shared = std::make_shared<Shared>();
    shared->remaining = tasks.size();
    shared->values.resize(tasks.size());
    shared->errors.resize(tasks.size());
    for (std::size_t index = 0; index < tasks.size(); ++index) {
        tasks[index].continueWith(immediateExecutor(), [shared, index, source](Task<T> done) mutable {
            {
                std::lock_guard lock(shared->mutex);
                shared->values[index] = done.result();
                shared->errors[index] = done.error();
                if (--shared->remaining != 0) {
                    return;
                }
            }
            Error aggregate{kTaskErrorDomain, 1, ""};
            bool failed = false;
            std::vector<T> values;
            for (std::size_t i = 0; i < shared->values.size(); ++i) {
                if (shared->errors[i]) {
                    aggregate.localizedDescription +=
                        (failed ? "\n" : "") + shared->errors[i]->localizedDescription;
                    failed = true;
                } else {
                    values.push_back(std::move(*shared->values[i]));
                }
            }
            if (failed) {
                source.setError(std::move(aggregate));
            } else {
                source.setResult(std::move(values));
            }
        });
    }
    return source.task();
}

// Completes with Unit on the main loop after `seconds`.
Task<Unit> delay(double seconds);

}  // namespace pf

// The pace of a bot's messages: the pause before a new bot message is written (typing) and
// how long its typing phase lasts as a function of its text length.
//
// One instance lives with the entry point for the whole process; the host changes the pace
// by changing it, and the engine reads the current values each time it writes a message or
// runs a typing phase. No value is ever negative or NaN: every assignment stores 0 instead.
// Infinity is kept; the engine never schedules a non-finite delay. Main thread.
#pragma once

#include <optional>

class OVTimingConfiguration {
public:
    // The defaults of WorkflowConstants.
    OVTimingConfiguration();
    virtual ~OVTimingConfiguration() = default;

    double messageTypingSpeed() const { return m_messageTypingSpeed; }
    void setMessageTypingSpeed(double value) { m_messageTypingSpeed = clamp(value); }
    double messageTypingMinDuration() const { return m_messageTypingMinDuration; }
    void setMessageTypingMinDuration(double value) { m_messageTypingMinDuration = clamp(value); }
    double messageTypingMaxDuration() const { return m_messageTypingMaxDuration; }
    void setMessageTypingMaxDuration(double value) { m_messageTypingMaxDuration = clamp(value); }
    double durationBeforeMessageTyping() const { return m_durationBeforeMessageTyping; }
    void setDurationBeforeMessageTyping(double value) { m_durationBeforeMessageTyping = clamp(value); }
    double durationBeforeFirstMessageTyping() const { return m_durationBeforeFirstMessageTyping; }
    void setDurationBeforeFirstMessageTyping(double value) {
        m_durationBeforeFirstMessageTyping = clamp(value);
    }

    // Assigns each given value, in field order; absent ones keep their values.
    virtual void updateTimings(std::optional<double> messageTypingSpeed = std::nullopt,
                               std::optional<double> messageTypingMinDuration = std::nullopt,
                               std::optional<double> messageTypingMaxDuration = std::nullopt,
                               std::optional<double> durationBeforeMessageTyping = std::nullopt,
                               std::optional<double> durationBeforeFirstMessageTyping = std::nullopt);
    virtual void setDefaults();
    // Every field 0, the speed included: messages are written at once and type for 0 s.
    virtual void setAllInstantaneous();
    // Every field `value`, the speed included.
    virtual void setAllTimings(double value);

    // How long a message whose text has `characterCount` user-perceived characters types:
    // count / speed (the minimum for an empty text), at most the maximum, then at least the
    // minimum, which wins when it exceeds the maximum.
    double typingDuration(long long characterCount) const;
    // The pause before a new bot message in a conversation that holds `messageCount` messages.
    double pauseBeforeMessage(std::size_t messageCount) const;

private:
    static double clamp(double value) { return value >= 0 ? value : 0; }

    double m_messageTypingSpeed;
    double m_messageTypingMinDuration;
    double m_messageTypingMaxDuration;
    double m_durationBeforeMessageTyping;
    double m_durationBeforeFirstMessageTyping;
};

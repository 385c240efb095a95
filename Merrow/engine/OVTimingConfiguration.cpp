/*
 * Turns a message's character count into a typing duration, and its position into the pause before
 * it, from five adjustable timings. A new object starts with the WorkflowConstants values; later
 * changes, whether partial, back to the defaults or one value for all, go through updateTimings
 * and from there to the setters. The two const queries at the end read the current fields at each
 * call, so a change affects only later results.
 */
#include "Merrow/engine/OVTimingConfiguration.hpp"

#include <algorithm>
#include <limits>

#include "Merrow/botmodel/WorkflowConstants.hpp"

OVTimingConfiguration::OVTimingConfiguration()
    : m_messageTypingSpeed(WorkflowConstants::messageTypingSpeed),
      m_messageTypingMinDuration(WorkflowConstants::messageTypingMinDuration),
      m_messageTypingMaxDuration(WorkflowConstants::messageTypingMaxDuration),
      m_durationBeforeMessageTyping(WorkflowConstants::durationBeforeMessageTyping),
      m_durationBeforeFirstMessageTyping(WorkflowConstants::durationBeforeFirstMessageTyping) {}

void OVTimingConfiguration::updateTimings(std::optional<double> messageTypingSpeed,
                                          std::optional<double> messageTypingMinDuration,
                                          std::optional<double> messageTypingMaxDuration,
                                          std::optional<double> durationBeforeMessageTyping,
                                          std::optional<double> durationBeforeFirstMessageTyping) {
    // Tests presence, not value: an explicit 0 is applied, while an empty optional leaves that
    // timing as it was.
    if (messageTypingSpeed) {
        setMessageTypingSpeed(*messageTypingSpeed);
    }
    if (messageTypingMinDuration) {
        setMessageTypingMinDuration(*messageTypingMinDuration);
    }
    if (messageTypingMaxDuration) {
        setMessageTypingMaxDuration(*messageTypingMaxDuration);
    }
    if (durationBeforeMessageTyping) {
        setDurationBeforeMessageTyping(*durationBeforeMessageTyping);
    }
    if (durationBeforeFirstMessageTyping) {
        setDurationBeforeFirstMessageTyping(*durationBeforeFirstMessageTyping);
    }
}

void OVTimingConfiguration::setDefaults() {
    updateTimings(WorkflowConstants::messageTypingSpeed, WorkflowConstants::messageTypingMinDuration,
                  WorkflowConstants::messageTypingMaxDuration, WorkflowConstants::durationBeforeMessageTyping,
                  WorkflowConstants::durationBeforeFirstMessageTyping);
}

void OVTimingConfiguration::setAllInstantaneous() {
    setAllTimings(0);
}

// The speed receives the value too, but with minimum and maximum equal the clamp in typingDuration
// gives that value for any character count.
void OVTimingConfiguration::setAllTimings(double value) {
    updateTimings(value, value, value, value, value);
}

// At speed 20, minimum 1 and maximum 3, 40 characters give 2, 100 give 5 cut to 3, and a count of
// 0 or less gives 1.
double OVTimingConfiguration::typingDuration(long long characterCount) const {
    double duration = m_messageTypingMinDuration;
    if (characterCount > 0) {
        // A speed of 0 gives an unbounded duration, which the maximum cuts.
        duration = m_messageTypingSpeed > 0 ? static_cast<double>(characterCount) / m_messageTypingSpeed
                                            : std::numeric_limits<double>::infinity();
    }
    duration = std::min(m_messageTypingMaxDuration, duration);
    // Applied after the maximum, so the minimum wins if the two are set in conflict.
    duration = std::max(m_messageTypingMinDuration, duration);
    return duration;
}

// Only a count of exactly 1 selects the first-message pause; 0 gets the ordinary one, so the count
// has to include the first message itself.
double OVTimingConfiguration::pauseBeforeMessage(std::size_t messageCount) const {
    return messageCount == 1 ? m_durationBeforeFirstMessageTyping : m_durationBeforeMessageTyping;
}

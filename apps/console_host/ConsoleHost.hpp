// A terminal host of the framework: it embeds the conversation core through OVManager as an
// application would, and stands in for the conversation screen.
//
// It registers the sample bots as files shipped with the application, creates (or resumes)
// one conversation in a sandbox folder, prints every bot message with its typing phase,
// describes what a question asks (kind, numbered options, placeholder), reads the user's
// answer and writes it into the store as a user message, as the conversation screen does. A
// resumed conversation is shown again as it was stored, the user's answers between the bot's
// lines as when they were given. As the host's delegate it supplies the dynamic options of the
// "topic" question and runs the "loadProfile" task.
//
// Interactive runs read answers from standard input in real time. With an answers file the
// answers are read from the file, one a line, and time is virtual: the run takes no wall time
// and its transcript is the same every time. A data folder that another program uses, or that
// cannot be written or made, is said at the start and the run ends with status 1; so does a run whose
// store writes keep failing (a full disk). A bots library removed since the last run is filled
// again from the shipped files before the stored conversation goes on; one that cannot be is
// said at the start too. Main thread only.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Merrow/sdkapi/OVManagerDelegate.hpp"
#include "platform/store/NotificationToken.hpp"

class OVChatMessage;

namespace console_host {

// The longest answer line, in bytes: a longer one ends the run with a line that says so.
inline constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

struct Options {
    bool help = false;
    // Answers one a line; none: standard input.
    std::optional<std::string> answersFile;
    // The bot the conversation starts with.
    std::string botUuid = "welcome";
    // The sandbox folder (store, bots directory); none: a new temporary folder.
    std::optional<std::string> sandbox;
    bool logs = false;
};

// The options of the command line; an unknown option or a missing value gives an error text.
std::optional<Options> parseArguments(const std::vector<std::string>& arguments, std::string& error);
// The text of --help.
std::string usage();

class ConsoleHost : public OVManagerDelegate, public std::enable_shared_from_this<ConsoleHost> {
public:
    // `in` gives the answers, `out` receives the transcript.
    ConsoleHost(std::istream& in, std::ostream& out);

    // Plays the conversation until its bot ends or the answers run out; returns the exit
    // status (0 when the bot ended).
    int run(const Options& options);

    // ---- the host's delegate ----
    void managerFetchExternalInputOptions(const std::string& contextKey, const std::string& botUuid,
                                          OptionsCompletion completion) override;
    void managerChatConversationDidReceiveMessage(const std::string& chatConversationId) override;
    void managerChatConversationContextDidChange(const std::string& chatConversationId,
                                                 const std::vector<OVContextObject>& inserts,
                                                 const std::vector<OVContextObject>& updates,
                                                 const std::vector<OVContextObject>& botContext) override;
    void managerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) override;

private:
    struct Shown {
        std::string id;
        std::string status;
    };
    void render();
    void describeQuestion(const OVChatMessage& question);
    void ask(const OVChatMessage& question);
    bool writeAnswer(const OVChatMessage& question, const std::string& line);
    void line(const std::string& text);
    void finish(int status);
    // Ends the run when the engine's writes of the conversation keep failing (a full disk).
    void checkWrites();
    static constexpr std::size_t kFailedWritesBeforeStopping = 5;

    std::istream& m_in;
    std::ostream& m_out;
    bool m_virtualTime = false;
    std::string m_conversationId;
    std::vector<Shown> m_shown;
    // The user messages whose "you:" line is shown.
    std::set<std::string> m_echoed;
    pf::NotificationToken m_token;
    // The conversation's message list, observed once the conversation exists: render() looks
    // at the messages from the first one a change reached (`m_renderFrom`) to the end.
    pf::NotificationToken m_messagesToken;
    std::size_t m_renderFrom = 0;
    std::optional<int> m_exitStatus;
    std::string m_askedId;
};

}  // namespace console_host

// The host application's delegate of the entry point: it supplies dynamic input options and
// runs the asynchronous tasks of bot nodes, and it is told of every changed conversation and
// of every context change a user's answer made.
//
// Implemented by the host; the entry point holds it weakly. Called on the main thread. Each
// completion expects one call, on any thread, at once or later; the framework takes the
// first call and ignores later ones.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerAsyncTaskResponse.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerDataSourceResponse.hpp"

class OVManagerDelegate {
public:
    using OptionsCompletion = std::function<void(OVWorkflowManagerDataSourceResponse)>;
    using AsyncTaskCompletion = std::function<void(OVWorkflowManagerAsyncTaskResponse)>;

    virtual ~OVManagerDelegate() = default;

    virtual void managerFetchExternalInputOptions(const std::string& contextKey, const std::string& botUuid,
                                                  OptionsCompletion completion) = 0;
    virtual void managerChatConversationDidReceiveMessage(const std::string& chatConversationId) = 0;
    virtual void managerChatConversationContextDidChange(const std::string& chatConversationId,
                                                         const std::vector<OVContextObject>& inserts,
                                                         const std::vector<OVContextObject>& updates,
                                                         const std::vector<OVContextObject>& botContext) = 0;
    virtual void managerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) = 0;
};

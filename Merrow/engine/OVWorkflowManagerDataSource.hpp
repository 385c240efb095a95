// What the engine asks of the host while a bot message types: the dynamic options of a
// choice input, and the asynchronous task a node names.
//
// The entry point adopts it and forwards to the host's delegate; the engine holds it weakly
// and reads it anew at each request. Called on the main thread; each completion expects one
// call, on any thread, at once or later (the engine takes the first and ignores the others).
#pragma once

#include <functional>
#include <string>

#include "Merrow/sdkapi/OVWorkflowManagerAsyncTaskResponse.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerDataSourceResponse.hpp"

class OVWorkflowManagerDataSource {
public:
    using OptionsCompletion = std::function<void(OVWorkflowManagerDataSourceResponse)>;
    using AsyncTaskCompletion = std::function<void(OVWorkflowManagerAsyncTaskResponse)>;

    virtual ~OVWorkflowManagerDataSource() = default;

    virtual void workflowManagerFetchExternalInputOptions(const std::string& contextKey,
                                                          const std::string& botUuid,
                                                          OptionsCompletion completion) = 0;
    virtual void workflowManagerRunAsyncTask(const std::string& asyncTaskId,
                                             AsyncTaskCompletion completion) = 0;
};

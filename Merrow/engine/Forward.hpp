// Forward declarations of the engine's and the entry point's classes.
#pragma once

class OVBotFetchingStrategy;
class OVManager;
class OVMessageManager;
class OVTimingConfiguration;
class OVWorkflowManager;
class OVWorkflowManagerDataSource;
class OVWorkflowManagerDelegate;

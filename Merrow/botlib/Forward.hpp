// Forward declarations of the bot library's classes.
#pragma once

class OVAnalyticsManager;
class OVAPIManager;
class OVBotImportManager;
class OVBotValidatorServices;
class OVELEvent;
class OVELManager;
class OVRegisteredBots;

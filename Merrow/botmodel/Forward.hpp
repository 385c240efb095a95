// Forward declarations of the bot model's classes.
#pragma once

class OVWMBot;
class OVWMNode;
class OVWMRule;
class OVWMCondition;
class OVWMMessage;
class OVWMInput;
class OVWMInputOption;
class OVWMABTestingString;
class OVWMLocalizedString;
class OVWMStringTranslation;
class OVContextObject;
class OVInputOption;
class OVRuleEvaluator;
class OVBotServerSettings;

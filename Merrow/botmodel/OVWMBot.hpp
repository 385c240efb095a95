// A decoded bot document: one build of a bot, its identity and version fields, and the seven
// arrays of elements that name each other by string ids.
//
// A bot comes into being complete through `decode` (strict and all-or-nothing: any fault
// fails the whole document) and is only read afterwards, so one `std::shared_ptr<const
// OVWMBot>` may be shared by the bot library's cache and every caller, on any thread. The
// look-ups return elements of the bot itself (valid while the bot lives), in document order.
//
// The look-ups of a decoded bot go through an index of its seven lists by id, built as it is
// decoded: such a bot is only ever reached as const, so its lists stay as indexed, and a
// look-up costs the ids it is given and the elements it finds, not the size of the bot. A bot
// built or edited in code (a copy of a decoded bot included) has no index: its look-ups read
// its lists as they are at each call, whatever changed in them since the last one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botmodel/OVWMABTestingString.hpp"
#include "Merrow/botmodel/OVWMInput.hpp"
#include "Merrow/botmodel/OVWMLocalizedString.hpp"
#include "Merrow/botmodel/OVWMMessage.hpp"
#include "Merrow/botmodel/OVWMNode.hpp"
#include "Merrow/botmodel/OVWMRule.hpp"
#include "Merrow/botmodel/OVWMStringTranslation.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/runtime/Value.hpp"

class OVWMBot {
public:
    std::optional<std::string> id;
    std::optional<std::string> uuid;
    std::optional<std::string> name;
    std::optional<std::int64_t> build;
    std::optional<std::int64_t> majorVersion;
    std::optional<std::int64_t> apiVersion;
    std::optional<bool> isAbActivated;
    std::optional<std::string> defaultLanguageCode;
    std::optional<std::string> avatarUrl;
    std::vector<OVWMNode> nodes;
    std::vector<OVWMMessage> messages;
    std::vector<OVWMABTestingString> abTestingStrings;
    std::vector<OVWMRule> rules;
    std::vector<OVWMInput> inputs;
    std::vector<OVWMLocalizedString> localizedStrings;
    std::vector<OVWMStringTranslation> stringTranslations;
    std::optional<std::string> comment;

    // Limits under which a bot document from outside (a stored file, a download) is parsed.
    static pf::JsonLimits documentLimits();

    // The top-level members that say which build a document is ("id", "uuid", "name", "build",
    // "majorVersion", "apiVersion"), in that order: the bot library lists a file by them before
    // its whole document is decoded. A document names each of them at most once, so that every
    // reader takes the same build from it, also one that reads them alone.
    static const std::vector<std::string_view>& identityMembers();
    static bool isIdentityMember(std::string_view member);
    // The refusal of a document that names the identity member `member` a second time (domain
    // "pf.json", code pf::kJsonRepeatedMemberCode), as decode() and the library's identity read
    // give it.
    static pf::Error repeatedIdentityMemberError(std::string_view member);

    // Parses `jsonText` under documentLimits() and decodes the bot. Fails (domain "pf.json" or
    // "pf.decoding") for malformed or oversized JSON, a root that is not an object, an identity
    // member named twice (repeatedIdentityMemberError()), a required key missing or null, or a
    // value of the wrong kind anywhere.
    // `stopRequested`, when given, is asked as the decode goes (before each value of the parse
    // and each element of the lists); once it answers true, the decode stops there and fails
    // with pf::kJsonStoppedCode of the "pf.json" domain. A worker whose result is no longer
    // wanted (the library is released, the process exits) thus ends within a few elements.
    static pf::Result<std::shared_ptr<const OVWMBot>> decode(std::string_view jsonText,
                                                             const std::function<bool()>& stopRequested = {});
    // Decodes a bot from an already parsed document; `stopRequested` as for decode().
    static pf::Result<std::shared_ptr<const OVWMBot>> decodeValue(
        const pf::Value& root, const std::function<bool()>& stopRequested = {});
    // The object form: present optional fields and every list.
    pf::Value encode() const;

    // ---- look-ups by id ----
    // The first element whose id equals `id`; nullptr when none does or `id` is absent.
    const OVWMNode* getNode(const std::optional<std::string>& id) const;
    const OVWMMessage* getMessage(const std::optional<std::string>& id) const;
    const OVWMInput* getInput(const std::optional<std::string>& id) const;
    const OVWMABTestingString* getABTestingString(const std::optional<std::string>& id) const;
    const OVWMLocalizedString* getLocalizedString(const std::optional<std::string>& id) const;

    // The elements whose id is in `ids`, in document order, each at most once; ids that name
    // nothing are skipped, and an element without an id is never listed.
    std::vector<const OVWMRule*> getRules(const std::vector<std::string>& ids) const;
    // The rules of `node` in the order they are tried: the ones getRules() gives for its rule
    // ids, stably sorted by priority; read from a decoded bot's index for one of its nodes.
    std::vector<const OVWMRule*> getRulesInPriorityOrder(const OVWMNode& node) const;
    // The node `rule` leads to: getNode() of its next node id; read from a decoded bot's index
    // for one of its rules.
    const OVWMNode* getNextNode(const OVWMRule& rule) const;
    std::vector<const OVWMLocalizedString*> getLocalizedStrings(const std::vector<std::string>& ids) const;
    std::vector<const OVWMStringTranslation*> getStringTranslations(
        const std::vector<std::string>& ids) const;

    // The id of the node with the lowest sequence (the first in document order among equal
    // ones); none without nodes or when that node has no id.
    std::optional<std::string> getFirstNodeId() const;
    // Whether the look-ups go through an index built as the bot was decoded; a bot edited in code
    // (a copy) has none, and each look-up by a list of ids indexes that list for the call.
    bool hasIndex() const;
    // A copy of the bot with an index of its own, for a caller that looks up every element of a
    // bot edited in code: built once, rather than once for each look-up.
    std::shared_ptr<const OVWMBot> indexedCopy() const;
    // The first id named by an element that no element of its kind carries, as a phrase
    // ('node "n1" names the next node "n9", which the bot does not have'); none when every
    // named id exists. Checked: a node's next node, message, input and rules, a rule's next
    // node, a message's text, an input's placeholder and its options' titles and subtitles
    // (A/B testing strings), an A/B testing string's localized strings and a localized
    // string's translations. Nodes first, in document order, then the other kinds.
    std::optional<std::string> firstDanglingReference() const;
    // What the bot plays otherwise than its file says, one phrase each ('condition 1 of rule "r1"
    // has the operator "Equal", which the rule evaluator does not know: the condition never holds.
    // The operators it knows are equal, notEqual, … and doesNotContainOneOf'), ids several elements
    // share first, then nodes, rules, messages and inputs in document order, then loops; empty when
    // there is nothing. Listed:
    // - each id that several elements of one kind carry (nodes, messages, inputs, rules, A/B
    //   testing strings, localized strings, translations), once, with their places in their list
    //   and which of them plays: the first, for the kinds looked up one at a time; all of them,
    //   for rules, and for localized strings and translations reached through their lists;
    // - a node without "id" (nothing leads to it; as the first node, it starts nothing);
    // - a node without "messageId" that is not rule-only and has an input, a default next node
    //   or a host task: the bot ends there (or hands over to the node's next bot), so none of
    //   them plays;
    // - a node whose host task ("asyncTaskId") never runs: a rule-only node (the bot passes
    //   through it without writing a message), and a node whose input takes its options from the
    //   host (a choice with "isWithDynamicOptions" and a "contextKey"), as its message asks the
    //   host for those options instead;
    // - a condition without "attribute" or "operator", an operator that names no Operator (the
    //   phrase lists the operators there are), and, unless the operator is an existence operator, a
    //   condition that gives no operand: no "value", a value that is not JSON, or JSON that is not
    //   an object with a "value" member (read as the rule evaluator reads it), and a
    //   "matchesRegex" or "doesNotMatchRegex" condition whose own pattern is not a valid regular
    //   expression (the pattern and why, as ICU tells it); a condition is named by its place in
    //   its rule;
    // - a message without "type" or of a type whose bubble the chat does not show, and an
    //   "image" message without a text (what its addresses become depends on the HTTP client's
    //   policy: the bot library judges them, ov::unshownAddresses);
    // - an input without "type" (its message does not wait), a type that names neither an
    //   input kind nor a keyboard type, "params" that are not the JSON text of an object, an
    //   option whose "associatedValue" is missing or is not the JSON text of an object with a
    //   "value" member (choosing it answers no value), a choice without options that does not
    //   get any from the host, a "boolean" whose options are not one valued true and one valued
    //   false (its question shows them as buttons) unless the host is asked for its options, and
    //   an input without "contextKey" (its answer is not saved);
    // - a message with a text longer than ov::kLongestFilledText bytes, or that its
    //   placeholders can fill beyond that with the values of the bot's own options (all the
    //   options of an input joined, as a question may take several): the rest is cut;
    // - each loop of nodes that nothing breaks (ov::loopsThatNothingBreaks), and each loop of
    //   rule-only nodes (ov::loopsOfRuleOnlyNodes), naming up to six of its nodes.
    // Such a bot still plays; these are what its author would otherwise find only as a wrong
    // branch, a "??" bubble, a question that does not wait or cannot be answered, a text cut
    // short, or a bot that never ends or ends too soon.
    std::vector<std::string> unsupportedValues() const;
    // "<name> (#<build>)"; an absent name reads as the empty text, an absent build as "?".
    std::string botDescription() const;

private:
    class Index;
    // Holds the index of a decoded bot; a copy or an assignment starts without one, as the copy
    // may be edited.
    class DecodedIndex {
    public:
        DecodedIndex() = default;
        DecodedIndex(const DecodedIndex&) {}
        DecodedIndex& operator=(const DecodedIndex&) {
            index.reset();
            return *this;
        }
        ~DecodedIndex() = default;

        std::shared_ptr<const Index> index;
    };

    DecodedIndex m_decoded;

    // The index of the lists as they are now: a decoded bot's own, or one built for the caller.
    std::shared_ptr<const Index> currentIndex() const;
    static OVWMBot decodeRoot(const pf::Value& root, const std::function<bool()>& stopRequested);
    // The node with the lowest sequence (the first in document order among equal ones), or
    // nullptr without nodes.
    const OVWMNode* getFirstNode() const;
    // What keeps the bubble of an "image" message from showing a picture, as the end of a phrase
    // ('has no "textId": ...'): no text ("??"); none when it has one.
    std::vector<std::string> unshownImageTexts(const OVWMMessage& message, const Index& index) const;
};

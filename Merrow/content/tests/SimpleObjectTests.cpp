/*
 * Checks that items keep their fields through JSON and through the form builder's type, and that a
 * displayed message compares senders and names its cell. Several tests follow absent fields
 * through a conversion, since an absent field must stay distinct from an empty text. The messages
 * come from messageFrom and start out differing in their sender alone.
 */
#include <gtest/gtest.h>

#include "Merrow/content/OVStandardMessage.hpp"

namespace {

TEST(SimpleObject, anItemFromAnIdAloneHasNoImageAndNoOtherField) {
    OVSimpleObject item("a");
    EXPECT_EQ(item.id, "a");
    EXPECT_FALSE(item.hasImage());
    EXPECT_FALSE(item.title || item.subtitle || item.image || item.imageUrl || item.nfbAccessibilityId);
    EXPECT_FALSE(item.associatedObject.has_value());
}

TEST(SimpleObject, anImageOrAnImageAddressCountsAsAnImage) {
    // The arguments are id, title, subtitle, image and image address, so the three empty ones
    // leave the address as the only source of an image.
    OVSimpleObject byUrl("a", std::nullopt, std::nullopt, std::nullopt, pf::Url::parse("https://x/a.png"));
    EXPECT_TRUE(byUrl.hasImage());
    OVSimpleObject byImage("a", std::nullopt, std::nullopt, pf::UIImage());
    EXPECT_TRUE(byImage.hasImage());
}

TEST(SimpleObject, convertsToTheFormBuilderItemAndBackSharingImageAndPayload) {
    // The payload is compared as a pointer at the end: equality there proves that both conversions
    // passed on the same int and not a copy.
    auto payload = std::make_shared<int>(7);
    OVSimpleObject item("id", "title", "sub", pf::UIImage(), pf::Url::parse("https://x/a.png"), "acc");
    item.associatedObject = payload;
    auto nfb = ov::initWithOvSimpleObject(item);
    OVSimpleObject back(*nfb);
    EXPECT_EQ(back.id, "id");
    EXPECT_EQ(back.title, "title");
    EXPECT_EQ(back.subtitle, "sub");
    EXPECT_TRUE(back.image && *back.image == *item.image);
    EXPECT_EQ(back.imageUrl->absoluteString(), "https://x/a.png");
    EXPECT_EQ(back.nfbAccessibilityId, "acc");
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(back.associatedObject), payload);
}

TEST(SimpleObject, anItemWithoutIdBecomesAFormItemWithoutId) {
    OVSimpleObject item;
    item.title = "t";
    auto nfb = ov::initWithOvSimpleObject(item);
    EXPECT_FALSE(nfb->id.has_value());
    EXPECT_EQ(nfb->title, "t");
}

TEST(SimpleObject, jsonHoldsOnlyThePresentTextFields) {
    OVSimpleObject onlyTitle;
    onlyTitle.title = "T";
    onlyTitle.image = pf::UIImage();
    onlyTitle.nfbAccessibilityId = "acc";
    EXPECT_EQ(onlyTitle.toJson(), (pf::Object{{"title", "T"}}));
    auto back = OVSimpleObject::initWithJson(onlyTitle.toJson());
    EXPECT_EQ(back->id, "??");
    EXPECT_EQ(back->title, "T");

    auto full = OVSimpleObject::initWithJson(
        {{"id", "a"}, {"imageUrl", "https://x/a.png"}, {"title", "T"}, {"subtitle", "S"}, {"extra", 1}});
    EXPECT_EQ(full->toJson(),
              (pf::Object{{"id", "a"}, {"imageUrl", "https://x/a.png"}, {"title", "T"}, {"subtitle", "S"}}));
}

TEST(SimpleObject, mistypedJsonMembersAreDropped) {
    // Each member drops out for its own reason: 3 and true are no texts, "not a url" is a text
    // that gives no address, and "subtitle" is missing.
    auto item = OVSimpleObject::initWithJson({{"id", 3}, {"imageUrl", "not a url"}, {"title", true}});
    EXPECT_EQ(item->id, "??");
    EXPECT_FALSE(item->imageUrl || item->title || item->subtitle);
}

std::shared_ptr<OVStandardMessage> messageFrom(std::shared_ptr<OVChatUser> sender) {
    return std::make_shared<OVStandardMessage>("m", pf::Date(0), std::move(sender),
                                               OVMessageContent::text("x"), std::nullopt, false);
}

TEST(StandardMessage, sameSenderComparesSenderIds) {
    // Two senders without an id count as the same, while an absent id and "bot" differ in both
    // directions. The names play no part: "Bot" and "Other name" share an id and match.
    auto anonymous1 = messageFrom(std::make_shared<OVChatUser>());
    auto anonymous2 = messageFrom(std::make_shared<OVChatUser>());
    auto bot1 = messageFrom(std::make_shared<OVChatUser>("bot", "Bot", false));
    auto bot2 = messageFrom(std::make_shared<OVChatUser>("bot", "Other name", false));
    auto user = messageFrom(std::make_shared<OVChatUser>("user", "Me", true));
    EXPECT_TRUE(anonymous1->isSameSender(*anonymous2));
    EXPECT_FALSE(anonymous1->isSameSender(*bot1));
    EXPECT_FALSE(bot1->isSameSender(*anonymous1));
    EXPECT_TRUE(bot1->isSameSender(*bot2));
    EXPECT_FALSE(bot1->isSameSender(*user));
}

TEST(StandardMessage, theCellIsTheStandardBubbleWhateverTheContent) {
    auto message = messageFrom(std::make_shared<OVChatUser>());
    EXPECT_EQ(message->cellIdentifier(), "NKStandardBubbleCell");
    message->setContent(OVMessageContent::error("x"));
    EXPECT_EQ(message->cellIdentifier(), "NKStandardBubbleCell");
}

TEST(ChatUser, theNamedConstructorMakesIdAndNamePresent) {
    OVChatUser empty;
    EXPECT_FALSE(empty.id || empty.name || empty.image);
    EXPECT_FALSE(empty.isCurrentUser);
    // Empty texts stay present values here, unlike the absent fields of the default-made user
    // above.
    OVChatUser user("", "", true);
    EXPECT_EQ(user.id, "");
    EXPECT_EQ(user.name, "");
    EXPECT_TRUE(user.isCurrentUser);
}

}  // namespace

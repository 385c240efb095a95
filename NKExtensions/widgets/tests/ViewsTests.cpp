/*
 * Checks three widgets through their public setters: a label and a button that swap a string key
 * for its translation when awakeFromNib runs, and an empty view whose texts, image, spinner and
 * button show or hide with the values set. The localized tests depend on the string table that
 * SetUp adds. The empty view is tested in two ways: with its outlets and button action wired by
 * hand in a fixture, and loaded from nib files, where the file has to make those connections.
 */
#include <gtest/gtest.h>

#include "NKExtensions/widgets/NKEmptyView.hpp"
#include "NKExtensions/widgets/NKLocalizedButton.hpp"
#include "NKExtensions/widgets/NKLocalizedLabel.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

class LocalizedViewsTest : public pf::test::VirtualClockTest {
protected:
    void SetUp() override {
        // The second entry is written with %s but is expected back as "Go %@", so the button test
        // covers both the lookup and the change of placeholder.
        pf::Bundle::main()->addStrings(pf::Bundle::kDefaultTable, "en",
                                       {{"title.key", "Welcome"}, {"button.key", "Go %s"}});
    }
};

TEST_F(LocalizedViewsTest, labelTranslatesItsFileTextOnceLoaded) {
    struct Case {
        std::optional<std::string> fileText;
        std::optional<std::string> shown;
    };
    // A key in the table gives its translation. A key the table lacks comes back as its own text,
    // yet with its placeholders changed: "no.such %s $s" becomes "no.such %@ $@". A label without
    // text stays without text.
    for (const auto& c : {Case{"title.key", "Welcome"}, Case{"no.such %s $s", "no.such %@ $@"},
                          Case{std::nullopt, std::nullopt}}) {
        auto label = pf::UIView::make<NKLocalizedLabel>();
        label->setText(c.fileText);
        EXPECT_EQ(label->text(), c.fileText) << "nothing before awakeFromNib";
        label->awakeFromNib();
        EXPECT_EQ(label->text(), c.shown);
    }
}

TEST_F(LocalizedViewsTest, buttonSetsTheTranslatedTitleForEveryState) {
    auto button = pf::UIView::make<NKLocalizedButton>();
    button->setTitle("button.key", pf::UIControlState::normal);
    button->awakeFromNib();
    const auto& states = nk::allControlStateValues();
    // Fatal rather than EXPECT: the loop below indexes raw with the positions of states, and an
    // eighth state would read past the seven values.
    ASSERT_EQ(states.size(), 7u);
    const std::uint64_t raw[] = {0, 1, 2, 4, 8, 0x00FF0000, 0xFF000000};
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(pf::rawValue(states[i]), raw[i]);
        EXPECT_EQ(button->title(states[i]), "Go %@");
    }
    // Only the normal title goes back to the raw key here. Had awakeFromNib set just the normal
    // title and left the others to fall back on it, highlighted would now show "button.key".
    button->setTitle("button.key", pf::UIControlState::normal);
    EXPECT_EQ(button->title(pf::UIControlState::highlighted), "Go %@") << "each state holds its own title";
}

class EmptyViewTest : public pf::test::VirtualClockTest {
protected:
    // The fixture holds strong pointers to the subviews, while the view's outlets have to be
    // locked before use, so a subview can still be inspected after the view is gone, as the last
    // test of this fixture does with the spinner.
    std::shared_ptr<NKEmptyView> view = pf::UIView::make<NKEmptyView>(pf::Rect{0, 0, 320, 400});
    std::shared_ptr<pf::UILabel> title = pf::UIView::make<pf::UILabel>();
    std::shared_ptr<pf::UILabel> subtitle = pf::UIView::make<pf::UILabel>();
    std::shared_ptr<pf::UILabel> additional = pf::UIView::make<pf::UILabel>();
    std::shared_ptr<pf::UIImageView> icon = pf::UIView::make<pf::UIImageView>();
    std::shared_ptr<pf::UIButton> button = pf::UIView::make<pf::UIButton>(pf::Rect{0, 300, 100, 40});
    std::shared_ptr<pf::UIActivityIndicatorView> spinner = pf::UIView::make<pf::UIActivityIndicatorView>();

    void SetUp() override {
        for (std::shared_ptr<pf::UIView> v : std::initializer_list<std::shared_ptr<pf::UIView>>{
                 title, subtitle, additional, icon, button, spinner}) {
            view->addSubview(v);
        }
        view->titleLabel = title;
        view->subtitleLabel = subtitle;
        view->additionnalLabel = additional;
        view->iconView = icon;
        view->button = button;
        view->activityView = spinner;
        button->addTarget(view, PF_SELECTOR(NKEmptyView, buttonAction), pf::UIControlEvents::touchUpInside);
    }
};

TEST_F(EmptyViewTest, eachTextShowsItsLabelWhenSetAndHidesItWhenCleared) {
    using Setter = void (*)(NKEmptyView&, std::optional<std::string>);
    using AttrSetter = void (*)(NKEmptyView&, std::optional<pf::AttributedString>);
    // One row for each text of the view: the plain and the attributed setter that drive the same
    // label. Lambdas without captures convert to function pointers, so one loop can run the same
    // steps on the three labels.
    struct Case {
        Setter plain;
        AttrSetter attributed;
        std::shared_ptr<pf::UILabel> label;
    };
    const Case cases[] = {
        {[](NKEmptyView& v, std::optional<std::string> t) { v.setTitleStr(std::move(t)); },
         [](NKEmptyView& v, std::optional<pf::AttributedString> t) { v.setTitleAttrStr(std::move(t)); },
         title},
        {[](NKEmptyView& v, std::optional<std::string> t) { v.setSubtitleStr(std::move(t)); },
         [](NKEmptyView& v, std::optional<pf::AttributedString> t) { v.setSubtitleAttrStr(std::move(t)); },
         subtitle},
        {[](NKEmptyView& v, std::optional<std::string> t) { v.setAdditionnalStr(std::move(t)); },
         [](NKEmptyView& v, std::optional<pf::AttributedString> t) { v.setAdditionnalAttrStr(std::move(t)); },
         additional},
    };
    for (const auto& c : cases) {
        c.plain(*view, "Nothing here");
        EXPECT_FALSE(c.label->isHidden());
        EXPECT_EQ(c.label->text(), "Nothing here");
        c.plain(*view, std::nullopt);
        EXPECT_TRUE(c.label->isHidden());
        EXPECT_EQ(c.label->text(), "Nothing here") << "hiding keeps the old text";
        c.plain(*view, "Again");
        EXPECT_FALSE(c.label->isHidden());
        c.attributed(*view, std::nullopt);
        EXPECT_TRUE(c.label->isHidden()) << "the attributed value drives the same label";
        c.attributed(*view, pf::AttributedString("Bold"));
        EXPECT_FALSE(c.label->isHidden());
        EXPECT_EQ(c.label->text(), "Bold");
        c.plain(*view, "Plain");
        EXPECT_EQ(c.label->text(), "Plain");
        // The label is hidden behind the view's back and then given the value it already has. A
        // setter that returned early on an equal value would leave it hidden.
        c.label->setHidden(true);
        c.plain(*view, "Plain");
        EXPECT_FALSE(c.label->isHidden()) << "an equal value runs the observer again";
    }
    EXPECT_EQ(view->titleStr(), "Plain");
}

TEST_F(EmptyViewTest, imageProgressAndActionFollowTheirProperties) {
    pf::UIImage picture(std::make_shared<pf::Bitmap>(4, 4));
    view->setImage(picture);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->image(), picture);
    view->setImage(std::nullopt);
    EXPECT_TRUE(icon->isHidden());

    view->setProgressIndicator(true);
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(spinner->isAnimating());
    view->setProgressIndicator(false);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());

    int taps = 0;
    view->setAction("Retry", [&] { ++taps; });
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->title(pf::UIControlState::normal), "Retry");
    ASSERT_TRUE(pf::test::tapButton(button));
    EXPECT_EQ(taps, 1);

    // A null title clears the action as a whole: the button hides and the block passed with it is
    // dropped, so the direct call to buttonAction below finds no block and taps stays at 1.
    view->setAction(std::nullopt, [&] { ++taps; });
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(view->actionBlock);
    view->buttonAction(*view);
    EXPECT_EQ(taps, 1);

    // The reverse case: a title without a block still shows the button, and a tap on it has to do
    // nothing rather than call an empty function.
    view->setAction("Nothing", nullptr);
    EXPECT_FALSE(button->isHidden());
    ASSERT_TRUE(pf::test::tapButton(button));
    EXPECT_EQ(taps, 1);
}

TEST_F(EmptyViewTest, animateIconSpringsTheIconEvenWhenHiddenAndSkipsAMissingOne) {
    view->setImage(std::nullopt);
    auto& recorder = pf::AnimationRecorder::shared();
    // Other tests may have left records in the shared recorder, so the counts are compared with
    // this starting value and not with zero.
    const auto before = recorder.records().size();
    view->animateIcon();
    ASSERT_EQ(recorder.records().size(), before + 1);
    EXPECT_EQ(recorder.last()->kind, pf::AnimationRecord::Kind::spring);
    EXPECT_DOUBLE_EQ(recorder.last()->duration, 0.5);
    EXPECT_DOUBLE_EQ(icon->alpha(), 1);

    // No outlet is connected on this view. Both calls have to pass without a label or an icon to
    // act on, and the count stays at before + 1 because nothing was animated.
    auto bare = pf::UIView::make<NKEmptyView>();
    bare->animateIcon();
    bare->setTitleStr("no outlet");
    EXPECT_EQ(recorder.records().size(), before + 1);
}

TEST_F(EmptyViewTest, releasingTheViewStopsTheIndicator) {
    view->setProgressIndicator(true);
    view.reset();
    EXPECT_FALSE(spinner->isAnimating());
}

}  // namespace

namespace {

class EmptyViewFileTest : public pf::test::VirtualClockTest {};

TEST_F(EmptyViewFileTest, libraryFileConnectsEveryOutletAndTheButtonAction) {
    auto view = NKEmptyView::view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->titleLabel.lock() && view->subtitleLabel.lock() && view->additionnalLabel.lock());
    ASSERT_TRUE(view->iconView.lock() && view->button.lock() && view->activityView.lock());
    ASSERT_TRUE(view->keyboardLayoutConstraint.lock() && view->bottomConstraint.lock());
    EXPECT_EQ(view->keyboardLayoutConstraint.lock()->offset(), 16) << "the constraint woke with the file";

    view->setTitleStr("Nothing here");
    view->setSubtitleStr(std::nullopt);
    EXPECT_FALSE(view->titleLabel.lock()->isHidden());
    EXPECT_EQ(view->titleLabel.lock()->text(), "Nothing here");
    EXPECT_TRUE(view->subtitleLabel.lock()->isHidden());

    int taps = 0;
    view->setAction("Reload", [&] { ++taps; });
    // The event is sent straight to the button and the test adds no target of its own, so the
    // count rises only if the file itself connected the button to buttonAction.
    view->button.lock()->sendActions(pf::UIControlEvents::touchUpInside);
    EXPECT_EQ(taps, 1);
    view->setProgressIndicator(true);
    EXPECT_TRUE(view->activityView.lock()->isAnimating());

    EXPECT_NE(NKEmptyView::view(), view) << "each load makes a new view";
}

TEST_F(EmptyViewFileTest, hostFilesComeFromTheMainBundleAndAWrongFileIsAnError) {
    // Three host files: one holding an NKEmptyView, one holding a plain view and one holding no
    // object. Only the first can be returned by view(name); the other two, like a name that was
    // not registered, have to throw.
    pf::UINib::registerNib("HostEmpty", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make<NKEmptyView>()};
    });
    pf::UINib::registerNib("NotEmpty", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make()};
    });
    pf::UINib::registerNib("Nothing", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{};
    });
    EXPECT_NE(NKEmptyView::view("HostEmpty"), nullptr);
    EXPECT_THROW(NKEmptyView::view("NotEmpty"), pf::ProgrammingError);
    EXPECT_THROW(NKEmptyView::view("Nothing"), pf::ProgrammingError);
    EXPECT_THROW(NKEmptyView::view("Missing"), pf::ProgrammingError);
    EXPECT_THROW(NKEmptyView::view("NKEmptyView"), pf::ProgrammingError)
        << "the library's file is not the host's";
}

}  // namespace

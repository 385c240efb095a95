#include "apps/demo_host/HostInputScreen.hpp"

#include "Merrow/content/OVMessageContent.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UITextField.hpp"

namespace demo_host {

namespace {

// The screen: its views laid out by hand at the window's width.
class HostInputController : public pf::UIViewController {
public:
    HostInputController(std::string name, std::weak_ptr<HostInputScreen> input)
        : m_name(std::move(name)), m_input(std::move(input)) {}

    void viewDidLoad() override {
        pf::UIViewController::viewDidLoad();
        auto root = view();
        root->setBackgroundColor(pf::UIColor::systemGroupedBackground());
        const pf::CGFloat width = root->bounds().width() > 0 ? root->bounds().width() : 375;

        auto title = pf::UIView::make<pf::UILabel>(pf::Rect{20, 80, width - 40, 30});
        title->setFont(pf::UIFont::boldSystem(22));
        title->setText("Host screen \u201c" + m_name + "\u201d");
        root->addSubview(title);

        auto note = pf::UIView::make<pf::UILabel>(pf::Rect{20, 116, width - 40, 60});
        note->setNumberOfLines(0);
        note->setTextColor(pf::UIColor::darkGray());
        note->setText(
            "This screen belongs to the host application. Type an answer and send it back to the bot.");
        root->addSubview(note);

        m_field = pf::UIView::make<pf::UITextField>(pf::Rect{20, 190, width - 40, 40});
        m_field->setPlaceholder("Your answer");
        m_field->setBackgroundColor(pf::UIColor::white());
        m_field->accessibilityIdentifier = HostInputScreen::kFieldIdentifier;
        root->addSubview(m_field);

        auto send = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system,
                                                   pf::Rect{20, 246, width - 40, 44});
        send->setTitle(std::string(HostInputScreen::kSendTitle), pf::UIControlState::normal);
        send->setBackgroundColor(pf::UIColor{0.0, 0.48, 1.0, 1});
        send->setTitleColor(pf::UIColor::white(), pf::UIControlState::normal);
        send->addTarget(std::static_pointer_cast<pf::NSObject>(shared_from_this()),
                        PF_SELECTOR(HostInputController, sendTapped), pf::UIControlEvents::touchUpInside);
        root->addSubview(send);
    }

    // The screen asks for a text: its field takes the keys as the screen comes in, so that what
    // is typed at once goes into it without a click. The view enters the window after this
    // call, and a field outside a window refuses the keys, so the field asks on the main loop's
    // next turn; a screen gone by then, or whose field has the keys already, asks nothing.
    void viewWillAppear(bool animated) override {
        pf::UIViewController::viewWillAppear(animated);
        std::weak_ptr<HostInputController> weakSelf =
            std::static_pointer_cast<HostInputController>(shared_from_this());
        pf::post([weakSelf] {
            auto self = weakSelf.lock();
            if (!self || !self->m_field || self->m_field->isFirstResponder() || self->isBeingDismissed() ||
                !self->presentingViewController()) {
                return;
            }
            (void)self->m_field->becomeFirstResponder();
        });
    }

    void sendTapped() {
        auto input = m_input.lock();
        if (!input || !input->sendClosure()) {
            return;
        }
        const std::string answer = m_field->text().empty() ? std::string("(no answer)") : m_field->text();
        m_field->resignFirstResponder();
        (*input->sendClosure())(OVMessageContent::text(answer), {}, nullptr);
    }

private:
    std::string m_name;
    std::weak_ptr<HostInputScreen> m_input;
    std::shared_ptr<pf::UITextField> m_field;
};

}  // namespace

HostInputScreen::HostInputScreen(std::string name) : m_name(std::move(name)) {}

std::shared_ptr<pf::UIViewController> HostInputScreen::associatedController() {
    if (!m_controller) {
        m_controller = pf::UIViewController::make<HostInputController>(m_name, weak_from_this());
    }
    return m_controller;
}

}  // namespace demo_host

// The base table cell that shows an NKRowObject through optional outlets an interface file
// connects (title, subtitle, accessory label, image). A missing outlet is skipped. Labels and
// image views inside a stack view are hidden when the row has no value for them.
//
// The outlets are strong; the parent controller is weak. The accessory label is for derived
// cells: the base cell never writes it. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "NKExtensions/screens/NKCellProtocol.hpp"
#include "NKExtensions/screens/NKRowObject.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

class NKTableViewCell : public pf::UITableViewCell, public NKCellProtocol {
public:
    NKTableViewCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
        : pf::UITableViewCell(style, std::move(reuseIdentifier)) {}
    explicit NKTableViewCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight))
        : pf::UITableViewCell(frame) {}

    std::shared_ptr<pf::UILabel> nkTitleLabel() const override { return m_titleLabel; }
    void setNkTitleLabel(std::shared_ptr<pf::UILabel> label) override { m_titleLabel = std::move(label); }
    std::shared_ptr<pf::UILabel> nkSubTitleLabel() const override { return m_subTitleLabel; }
    void setNkSubTitleLabel(std::shared_ptr<pf::UILabel> label) override {
        m_subTitleLabel = std::move(label);
    }
    std::shared_ptr<pf::UILabel> nkAccessoryLabel() const { return m_accessoryLabel; }
    void setNkAccessoryLabel(std::shared_ptr<pf::UILabel> label) { m_accessoryLabel = std::move(label); }
    std::shared_ptr<pf::UIImageView> nkImageView() const override { return m_imageView; }
    void setNkImageView(std::shared_ptr<pf::UIImageView> imageView) override {
        m_imageView = std::move(imageView);
    }
    std::shared_ptr<pf::UIViewController> parentController() const override {
        return m_parentController.lock();
    }
    void setParentController(const std::shared_ptr<pf::UIViewController>& controller) override {
        m_parentController = controller;
    }

    // The row last recorded by needRefresh.
    std::shared_ptr<NKRowObject> currentAssociatedRow;

    // Binds `row`: texts, image (then the remote image when the row has a URL), selection
    // style (default with a selection block or a disclosure indicator, else none) and, when
    // the row names one, the accessory; a row without accessory leaves the cell's as it was.
    virtual void setup(const std::shared_ptr<NKRowObject>& row,
                       const std::shared_ptr<pf::UIViewController>& controller);
    // False, changing nothing, when the current row has the same rowId as `row`; otherwise
    // `row` becomes the current row and the answer is true.
    virtual bool needRefresh(const std::shared_ptr<NKRowObject>& row);

private:
    std::shared_ptr<pf::UILabel> m_titleLabel;
    std::shared_ptr<pf::UILabel> m_subTitleLabel;
    std::shared_ptr<pf::UILabel> m_accessoryLabel;
    std::shared_ptr<pf::UIImageView> m_imageView;
    std::weak_ptr<pf::UIViewController> m_parentController;
};

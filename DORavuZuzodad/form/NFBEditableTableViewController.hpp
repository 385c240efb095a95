// The form table controller for forms the user edits and saves, or fills in to create
// something. On top of the standard controller it keeps a state (creating, reading, read-only,
// editing, none) that decides the navigation-bar buttons and how taps behave, a changed-data
// flag that cells raise on every edit (the first edit of a read view switches it to editing),
// return-key chaining from one editable cell to the next, validation of every row before Save
// or Create with an alert when one fails, and save and create flows behind the modal progress
// overlay.
//
// A concrete screen overrides buildModel(), restoreData(), saveData() and createData() (the
// three stop the program with "to be subclassed" here), sets `state` and calls updateUI().
// saveData and createData call their completion on the main thread, with an error or none.
// The navigation bar is rebuilt, with new system items targeting this controller, on every
// assignment of the state or of the changed-data flag; in state none it is left alone. Main
// thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBAppearanceOption.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "DORavuZuzodad/form/NFBStateMode.hpp"
#include "platform/runtime/Error.hpp"

class NFBEditableTableViewController : public NFBStandardTableViewController {
public:
    // What saveData and createData call when they are done: none on success, else the error.
    using DataCompletion = std::function<void(std::optional<pf::Error> error)>;

    explicit NFBEditableTableViewController(pf::UITableViewStyle style = pf::UITableViewStyle::plain);
    NFBEditableTableViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    ~NFBEditableTableViewController() override;

    // The user changed a value since the last load, save or restore. Every assignment: a true
    // value moves readMode to editMode, then the bar is rebuilt, then dataDidChanged().
    bool dataHasChanged() const { return m_dataHasChanged; }
    virtual void setDataHasChanged(bool changed);
    // With showEditDoneButtonAtRowLevel, editable cells show their own Edit and Done buttons.
    std::vector<NFBAppearanceOption> appearanceOptions;
    // Every assignment rebuilds the bar.
    const NFBStateMode& state() const { return m_state; }
    virtual void setState(NFBStateMode state);
    // Cleared the first time viewDidAppear opens the creation state's row to edit.
    bool isOpenForTheFirstTime = true;

    // Runs after each assignment of dataHasChanged; empty here.
    virtual void dataDidChanged() {}
    // The creation state's createWhenLastFieldIsReturn; false in every other state.
    virtual bool shouldSaveWhenLastEditableFieldIsPopulated();
    // Creating with createWhenLastFieldIsReturn: create; creating without it: nothing; else
    // every editable cell leaves edit mode.
    virtual void returnKeyOnLastFieldHasBeenPressed();
    virtual void restoreData();
    virtual void saveData(DataCompletion completion);
    virtual void createData(DataCompletion completion);
    // The first row after `from` whose cell is on screen and editable; none without `from`.
    virtual std::optional<pf::IndexPath> nextEditableIndex(const std::optional<pf::IndexPath>& from);
    // Return (or Next) in `cell`: the next editable cell enters edit mode and scrolls to the
    // top; without one, returnKeyOnLastFieldHasBeenPressed().
    virtual void returnButtonHasBeenPressed(pf::UITableViewCell& cell);
    virtual void updateNavigationBar();
    // Cancel while creating: the controller is dismissed.
    virtual void cancelButtonHasBeenPressed();
    // (0, 0) when the first section has a row, whether it is editable or not.
    virtual std::optional<pf::IndexPath> firstEditableIndex();
    virtual void editButtonHasBeenPressed();
    // Cancel while editing: every cell leaves edit mode, the data is restored, the state goes
    // back to readMode and the form is rebuilt.
    virtual void restoreButtonHasBeenPressed();
    // Checks every row (not stopping at the first failure); true when none has a message.
    virtual bool areAllFieldValid();
    // A gate before saving: calls `endSaveCompletion` at once here. An override may call it
    // later, or never (which cancels the save).
    virtual void shouldSaveData(std::function<void()> endSaveCompletion);
    // Save and create run one at a time: asked again while saveData() or createData() has not
    // completed, they do nothing.
    virtual void saveButtonHasBeenPressed();
    virtual void createButtonHasBeenPressed();
    // A tap on an editable row (or its own edit button): the row's cell toggles its edit mode
    // and every other editable cell on screen leaves it; readMode becomes editMode.
    virtual void setRowInEditMode(const pf::IndexPath& indexPath);
    virtual void defaultActionBeforeCreateData();
    virtual void defaultActionAfterCreateData(std::optional<pf::Error> error);
    virtual void defaultActionBeforeSaveData();
    virtual void defaultActionAfterSaveData(std::optional<pf::Error> error);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didSelectRowAt(pf::UITableView& tableView, const pf::IndexPath& indexPath) override;

private:
    std::shared_ptr<NFBEditableTableViewController> sharedEditableSelf();
    // Reloads the table and shows the validation alert.
    void showValidationFailure();

    bool m_dataHasChanged = false;
    NFBStateMode m_state = NFBStateMode::none();
    // True from the start of saveData() or createData() until its completion.
    bool m_dataOperationRunning = false;
};

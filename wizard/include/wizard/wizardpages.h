#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "wizard/listsetup.h"
#include "wizard/wizardstate.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The wizard's question pages (Form1 to Form5, Form8) and its summary (Form7). Each is a fixed
// page in the wizard's look (a dark band on the left, the title, a line above the buttons); it
// reads its earlier answer from the run's state as it opens and, where it has one, stores the
// answer as it closes, whichever button closes it. A page may refuse to close: the flag its
// button set stays set and acts when the page closes later.
namespace wizard {

// How a page differs from the question pages' look (twips).
struct PageLook {
    int widthTwips = 6705;
    int bandWidthTwips = 2235;
    int bandTopTwips = 0;
    bool bandPicture = true;
    bool backButton = true;
    const char* nextCaption = "&Next >";
    const char* cancelCaption = "Cancel";  // empty: no Cancel button
    int nextLeftTwips = 4500;
    bool lineFullWidth = false;  // else the line starts beside the band
};

class WizardPage : public QDialog {
    Q_OBJECT
  public:
    QLabel* titleLabel() const { return title_; }
    QLabel* hintLabel() const { return hint_; }
    QFrame* band() const { return band_; }
    QPushButton* cancelButton() const { return cancelButton_; }  // Command1
    QPushButton* nextButton() const { return nextButton_; }      // Command2
    QPushButton* backButton() const { return backButton_; }      // Command3; none on some pages

    // The buttons: Cancel and Back set their flag, then each asks the page to close.
    virtual void cancelClicked();
    void backClicked();
    virtual void nextClicked();

  protected:
    WizardPage(WizardState& state, const QString& title, const QString& hint, const PageLook& look,
               QWidget* parent = nullptr);

    // `Form_QueryUnload`: stores the answer; false refuses the close.
    virtual bool closeRequested() { return true; }
    // Closes the page without a button (the list set-up page after its prompt).
    void closePage();
    // Twips of the design in pixels of this screen and font.
    int pixels(int twips) const;
    // A control placed at its twips; a label wraps within its width.
    void place(QWidget* control, int left, int top, int width, int height) const;
    // Tab goes through the boxes of a two-column grid as they stand: down the left column,
    // then down the right one.
    static void tabDownTheColumns(const std::vector<QWidget*>& leftColumn,
                                  const std::vector<QWidget*>& rightColumn);
    QLabel* addLabel(const QString& caption, int left, int top, int width, int height,
                     const char* name = nullptr);

    WizardState& state_;

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

  private:
    void tryClose();
    void comeBack();

    QFrame* band_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    bool closing_ = false;  // a button's close was accepted
    int dpi_ = 96;
    double scale_ = 1.0;
};

// Form1: the introduction, with the warning panel for an installation that was set up before.
class Form1 : public WizardPage {
    Q_OBJECT
  public:
    explicit Form1(WizardState& state, QWidget* parent = nullptr);
    QFrame* warningPanel() const { return warning_; }
    QPushButton* cancelWizardButton() const { return cancelWizard_; }  // Command3

  private:
    QFrame* warning_ = nullptr;
    QPushButton* cancelWizard_ = nullptr;
};

// Form2: the markets to set up; box 15 ("I will setup my lists later") clears the others.
class Form2 : public WizardPage {
    Q_OBJECT
  public:
    explicit Form2(WizardState& state, QWidget* parent = nullptr);
    // Box index 0 to 15 (market flag index + 1).
    QCheckBox* marketBox(int index) const { return boxes_.at(size_t(index)); }

  protected:
    bool closeRequested() override;

  private:
    void boxClicked();
    std::array<QCheckBox*, kMarketFlags> boxes_{};
};

// Form3: the main export folder, chosen through the folder picker.
class Form3 : public WizardPage {
    Q_OBJECT
  public:
    explicit Form3(WizardState& state, QWidget* parent = nullptr);
    QLineEdit* folderText() const { return folderText_; }        // Text1
    QPushButton* browseButton() const { return browseButton_; }  // Command4
    void browseClicked();

  protected:
    bool closeRequested() override;

  private:
    QLineEdit* folderText_ = nullptr;
    QPushButton* browseButton_ = nullptr;
};

// Form4: the export formats; the MetaStock box leads to the version page.
class Form4 : public WizardPage {
    Q_OBJECT
  public:
    explicit Form4(WizardState& state, QWidget* parent = nullptr);
    // Box index 0 to 10 (format number - 1).
    QCheckBox* formatBox(int index) const { return boxes_.at(size_t(index)); }

  protected:
    bool closeRequested() override;

  private:
    std::array<QCheckBox*, kFormatCount> boxes_{};
};

// Form5: the MetaStock version in use.
class Form5 : public WizardPage {
    Q_OBJECT
  public:
    explicit Form5(WizardState& state, QWidget* parent = nullptr);
    // Option index 0 to 3 (choice - 1).
    QRadioButton* versionOption(int index) const { return options_.at(size_t(index)); }

  protected:
    bool closeRequested() override;

  private:
    std::array<QRadioButton*, kVersionCount> options_{};
};

// Form6: the list set-up. Its work starts when it is first shown and runs through the event
// loop; Next stays disabled until it is done. After a cancelled connection prompt, or when the
// list object cannot be made, the page closes by itself.
class Form6 : public WizardPage, private ListSetupHost {
    Q_OBJECT
  public:
    explicit Form6(WizardState& state, QWidget* parent = nullptr);
    QLabel* currentLabel() const { return current_; }  // Label2
    QLabel* taskLabel() const { return task_; }        // Label3
    QLabel* detailLabel() const { return detail_; }    // Label4

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void work();
    void setTask(const QString& text) override;
    void setDetail(const QString& text) override;
    void raise() override;

    QLabel* current_ = nullptr;
    QLabel* task_ = nullptr;
    QLabel* detail_ = nullptr;
    bool started_ = false;
};

// Form7: the summary of what the run set up; only "&Next", nothing is stored.
class Form7 : public WizardPage {
    Q_OBJECT
  public:
    explicit Form7(WizardState& state, QWidget* parent = nullptr);
    QLabel* headingLabel() const { return titleLabel(); }
    QListWidget* marketList() const { return markets_; }     // List1
    QLineEdit* folderText() const { return folder_; }        // Text1
    QListWidget* folderList() const { return folders_; }     // List2
    QListWidget* formatList() const { return formats_; }     // List3
    QLineEdit* metastockText() const { return metastock_; }  // Text2

  private:
    QListWidget* markets_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QListWidget* folders_ = nullptr;
    QListWidget* formats_ = nullptr;
    QLineEdit* metastock_ = nullptr;
};

// Form8: the choice to skip the package download.
class Form8 : public WizardPage {
    Q_OBJECT
  public:
    explicit Form8(WizardState& state, QWidget* parent = nullptr);
    QCheckBox* skipBox() const { return skip_; }  // Check1
    // "&Next >": a ticked skip box ends the wizard as "&Cancel" does.
    void nextClicked() override;

  private:
    QCheckBox* skip_ = nullptr;
};

}  // namespace wizard

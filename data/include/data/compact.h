#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// Compacting and repairing the program database.
namespace data {

// "velkaron.tmp" in edition 4, else "mirandex.tmp", in the program folder.
QString compactWorkFilePath();

// Writes a compacted copy of the source database into the target file and checks it: the copy
// must pass the engine's integrity check and hold as many rows in every table as the source.
// A stale target left by an interrupted compaction is removed first. On failure the message
// is shown (exclamation icon, title appTitle), the target removed and false returned.
[[nodiscard]] bool compactDatabase(const QString& source, const QString& target);

// The Start command: compacts into the work file and puts the checked copy in the database's
// place in one step, so the database is never missing. Returns true on success.
[[nodiscard]] bool runCompaction();

// The compact window.
class CompactWindow : public QDialog {
    Q_OBJECT
  public:
    explicit CompactWindow(QWidget* parent = nullptr);
    void start();            // Command1 "&Start"
    void showCompactHelp();  // help topic 50

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPushButton* startButton_;  // "Command1"
    QPushButton* cmdHelp_;
    QLabel* workingLabel_;  // "Label1"
};

}  // namespace data

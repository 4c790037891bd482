#pragma once

#include <QDialog>
#include <memory>

class QButtonGroup;

namespace Ui {
class PreferencesDialog;
}

// The per-user settings of the external tree viewer. Only the preferences dialog's OK writes
// them; Show Tree reads them.
namespace tree_viewer_keys {
// 0: no viewer, 1: the first viewer, 2: the second one. Any other value means no viewer.
inline constexpr char selected[] = "selected_tree_viewer";
// Paths of the two viewer programs, stored as typed.
inline constexpr char first[] = "tree_viewer_1";
inline constexpr char second[] = "tree_viewer_2";
} // namespace tree_viewer_keys

// The dialog in which the user names up to two tree viewer programs and picks the one Show
// Tree starts, or none. It shows the stored settings; OK stores what it shows, Cancel stores
// nothing.
class PreferencesDialog : public QDialog {
    Q_OBJECT

  public:
    explicit PreferencesDialog(QWidget* parent = nullptr);
    ~PreferencesDialog() override;

  private slots:
    void onOk();
    void open1();
    void open2();

  private:
    std::unique_ptr<Ui::PreferencesDialog> ui;
    // Gives the radio buttons "none", "TreeViewer 1" and "TreeViewer 2" the ids 0, 1 and 2.
    QButtonGroup* viewers;
};

#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class PreferencesDialog;
}

// The dialog in which the user names the external tree viewers. So far it only shows its
// frame: OK and Cancel close it and nothing is stored.
class PreferencesDialog : public QDialog {
    Q_OBJECT

  public:
    explicit PreferencesDialog(QWidget* parent = nullptr);
    ~PreferencesDialog() override;

  private:
    std::unique_ptr<Ui::PreferencesDialog> ui;
};

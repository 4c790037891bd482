#include "preferences_dialog.hpp"

#include "ui_preferences_dialog.h"

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PreferencesDialog>())
{
    ui->setupUi(this);
}

PreferencesDialog::~PreferencesDialog() = default;

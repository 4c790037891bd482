#include "preferences_dialog.hpp"

#include "ui_preferences_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileDialog>
#include <QSettings>

namespace {

QString chooseViewer(QWidget* parent)
{
    return QFileDialog::getOpenFileName(
        parent, QCoreApplication::translate("PreferencesDialog", "Select tree viewer executable"));
}

} // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PreferencesDialog>())
{
    ui->setupUi(this);
    viewers = new QButtonGroup(this);
    viewers->addButton(ui->radioButton_0, 0);
    viewers->addButton(ui->radioButton_1, 1);
    viewers->addButton(ui->radioButton_2, 2);

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &PreferencesDialog::onOk);
    connect(ui->openFile1, &QToolButton::clicked, this, &PreferencesDialog::open1);
    connect(ui->openFile2, &QToolButton::clicked, this, &PreferencesDialog::open2);

    const QSettings settings;
    ui->lineEditTreeViewer1->setText(settings.value(tree_viewer_keys::first).toString());
    ui->lineEditTreeViewer2->setText(settings.value(tree_viewer_keys::second).toString());
    // A value out of range can only come from a store edited by hand; Show Tree takes it as
    // no viewer, and so does the dialog.
    QAbstractButton* selected = viewers->button(settings.value(tree_viewer_keys::selected).toInt());
    (selected != nullptr ? selected : ui->radioButton_0)->setChecked(true);
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::onOk()
{
    QSettings settings;
    settings.setValue(tree_viewer_keys::first, ui->lineEditTreeViewer1->text());
    settings.setValue(tree_viewer_keys::second, ui->lineEditTreeViewer2->text());
    settings.setValue(tree_viewer_keys::selected, viewers->checkedId());
    accept();
}

void PreferencesDialog::open1()
{
    const QString path = chooseViewer(this);
    if (!path.isEmpty())
        ui->lineEditTreeViewer1->setText(path);
}

void PreferencesDialog::open2()
{
    const QString path = chooseViewer(this);
    if (!path.isEmpty())
        ui->lineEditTreeViewer2->setText(path);
}

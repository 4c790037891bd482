#include "pairsens_choices.hpp"

#include "text_error.hpp"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

namespace {

struct OutputChoice {
    const char* key;
    const char* text;
    pairsens_output output;
};

// In the order of the list; the keys are what the settings store.
const OutputChoice outputChoices[] = {
    {"matrix", QT_TRANSLATE_NOOP("PairSensChoices", "CBC matrix"), pairsens_output::matrix},
    {"hemi", QT_TRANSLATE_NOOP("PairSensChoices", "hemi-CBC matrix"), pairsens_output::hemi},
    {"compared", QT_TRANSLATE_NOOP("PairSensChoices", "compared pairs"), pairsens_output::compared},
    {"report", QT_TRANSLATE_NOOP("PairSensChoices", "report"), pairsens_output::report},
    {"groups", QT_TRANSLATE_NOOP("PairSensChoices", "groups"), pairsens_output::groups},
    {"species", QT_TRANSLATE_NOOP("PairSensChoices", "species table"), pairsens_output::species},
};

// helixor-cli's largest replicate count would not fit a spin box; a million is plenty.
constexpr int mostReplicates = 1000000;
constexpr int defaultReplicates = 100;

QLabel* labelFor(QWidget* field, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

} // namespace

PairSensChoices::PairSensChoices(QWidget* parent)
    : QWidget(parent), definitionChoice(new QComboBox(this)), outputChoice(new QComboBox(this)),
      columnsField(new QLineEdit(this)), speciesMapField(new QLineEdit(this)),
      speciesMapBrowse(new QToolButton(this)), replicatesChoice(new QSpinBox(this)),
      cbcTree(new QAction(QIcon(QStringLiteral(":/images/drawtree.png")), tr("CBC Tree"), this))
{
    definitionChoice->setObjectName(QStringLiteral("pairSensDefinition"));
    definitionChoice->addItem(tr("directed"), QStringLiteral("directed"));
    definitionChoice->addItem(tr("symmetric"), QStringLiteral("symmetric"));
    definitionChoice->setToolTip(
        tr("Which changes count as CBCs. Directed (the original definition, the default): a "
           "wobble pair in the earlier record changing into a Watson-Crick pair with both bases "
           "changed in the later one is a CBC, the other way round it is not, so directed "
           "counts can depend on the order of the records. Symmetric: both ways are CBCs."));

    outputChoice->setObjectName(QStringLiteral("pairSensOutputChoice"));
    for (const OutputChoice& choice : outputChoices)
        outputChoice->addItem(tr(choice.text), QString::fromLatin1(choice.key));
    outputChoice->setToolTip(tr("What Run shows in the output pane; pairGrove takes the "
                                "matrices."));

    columnsField->setObjectName(QStringLiteral("pairSensColumns"));
    columnsField->setPlaceholderText(tr("all"));
    columnsField->setMinimumWidth(
        columnsField->fontMetrics().horizontalAdvance(QStringLiteral("1-120,260-400")) + 16);
    columnsField->setToolTip(tr("Count only the base pairs whose both columns are in this list, "
                                "such as 1-120,260-400 (columns counted from 1); empty for all "
                                "columns."));

    speciesMapField->setObjectName(QStringLiteral("pairSensSpeciesMap"));
    speciesMapField->setPlaceholderText(tr("species map file"));
    speciesMapField->setToolTip(
        tr("For the species table: a text of lines \"NAME SPECIES\" that gives the species of "
           "the records."));
    speciesMapBrowse->setObjectName(QStringLiteral("pairSensSpeciesMapBrowse"));
    speciesMapBrowse->setText(QStringLiteral("..."));
    speciesMapBrowse->setIcon(QIcon(QStringLiteral(":/images/fileopen.png")));
    speciesMapBrowse->setToolTip(tr("Choose the species map file"));

    replicatesChoice->setObjectName(QStringLiteral("pairSensReplicates"));
    replicatesChoice->setRange(1, mostReplicates);
    replicatesChoice->setValue(defaultReplicates);
    replicatesChoice->setSuffix(tr(" replicates"));
    replicatesChoice->setToolTip(tr("The bootstrap replicates of CBC Tree"));

    cbcTree->setObjectName(QStringLiteral("actionCbcTree"));
    cbcTree->setToolTip(tr("Builds the BIONJ tree of the CBC counts with its bootstrap support "
                           "and draws it with the CBCs of every branch"));
    auto* cbcTreeButton = new QToolButton(this);
    cbcTreeButton->setObjectName(QStringLiteral("pairSensCbcTreeButton"));
    cbcTreeButton->setDefaultAction(cbcTree);
    cbcTreeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Two short lines rather than one long one, so that the row fits the window's width: what
    // is counted and shown above, where and CBC Tree below.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* what = new QHBoxLayout;
    what->addWidget(labelFor(definitionChoice, tr("CBCs"), this));
    what->addWidget(definitionChoice);
    what->addWidget(labelFor(outputChoice, tr("Show"), this));
    what->addWidget(outputChoice);
    what->addWidget(speciesMapField, 1);
    what->addWidget(speciesMapBrowse);
    what->addStretch(0);
    lines->addLayout(what);
    auto* where = new QHBoxLayout;
    where->addWidget(labelFor(columnsField, tr("Columns"), this));
    where->addWidget(columnsField, 1);
    where->addWidget(replicatesChoice);
    where->addWidget(cbcTreeButton);
    lines->addLayout(where);

    restore();
    showSpeciesMapChoice();
    // Connected after restoring, so that a row only read from the settings writes nothing.
    connect(definitionChoice, &QComboBox::currentIndexChanged, this, &PairSensChoices::store);
    connect(outputChoice, &QComboBox::currentIndexChanged, this, [this] {
        showSpeciesMapChoice();
        store();
    });
    connect(columnsField, &QLineEdit::textChanged, this, &PairSensChoices::store);
    connect(speciesMapField, &QLineEdit::textChanged, this, &PairSensChoices::store);
    connect(speciesMapBrowse, &QToolButton::clicked, this, &PairSensChoices::chooseSpeciesMap);
    connect(replicatesChoice, &QSpinBox::valueChanged, this, &PairSensChoices::store);
}

bool PairSensChoices::isMatrix(pairsens_output output)
{
    return output == pairsens_output::matrix || output == pairsens_output::hemi ||
           output == pairsens_output::compared;
}

cbc_definition PairSensChoices::definition() const
{
    return definitionChoice->currentData().toString() == QLatin1String("symmetric")
               ? cbc_definition::symmetric
               : cbc_definition::directed;
}

phylokit::column_selection PairSensChoices::columns() const
{
    const QString list = columnsField->text().trimmed();
    if (list.isEmpty())
        return phylokit::column_selection();
    return phylokit::column_selection(list.toStdString());
}

unsigned long PairSensChoices::replicates() const
{
    return static_cast<unsigned long>(replicatesChoice->value());
}

pairsens_options PairSensChoices::options() const
{
    pairsens_options options;
    options.output = outputChoices[std::max(0, outputChoice->currentIndex())].output;
    options.definition = definition();
    options.columns = columns();
    if (options.output == pairsens_output::species) {
        const QString map = speciesMapField->text();
        if (map.isEmpty())
            throw text_error("The species table needs a species map file: a text of lines "
                             "\"NAME SPECIES\".");
        options.species_map = QFile::encodeName(map).toStdString();
    }
    return options;
}

void PairSensChoices::restore()
{
    const QSettings settings;
    const int definition =
        definitionChoice->findData(settings.value(pairsens_choice_keys::definition).toString());
    definitionChoice->setCurrentIndex(std::max(0, definition));
    const int output =
        outputChoice->findData(settings.value(pairsens_choice_keys::output).toString());
    outputChoice->setCurrentIndex(std::max(0, output));
    columnsField->setText(settings.value(pairsens_choice_keys::columns).toString());
    speciesMapField->setText(settings.value(pairsens_choice_keys::speciesMap).toString());
    bool isNumber = false;
    const int replicates = settings.value(pairsens_choice_keys::replicates).toInt(&isNumber);
    replicatesChoice->setValue(isNumber && replicates >= 1 && replicates <= mostReplicates
                                   ? replicates
                                   : defaultReplicates);
}

void PairSensChoices::store() const
{
    QSettings settings;
    settings.setValue(pairsens_choice_keys::definition, definitionChoice->currentData());
    settings.setValue(pairsens_choice_keys::output, outputChoice->currentData());
    settings.setValue(pairsens_choice_keys::columns, columnsField->text());
    settings.setValue(pairsens_choice_keys::speciesMap, speciesMapField->text());
    settings.setValue(pairsens_choice_keys::replicates, replicatesChoice->value());
}

void PairSensChoices::showSpeciesMapChoice()
{
    const bool species =
        outputChoices[std::max(0, outputChoice->currentIndex())].output == pairsens_output::species;
    speciesMapField->setVisible(species);
    speciesMapBrowse->setVisible(species);
}

void PairSensChoices::chooseSpeciesMap()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Species map"), QString(), tr("Text files (*.txt *.tsv);;All files (*)"));
    if (!path.isEmpty())
        speciesMapField->setText(path);
}

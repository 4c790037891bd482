#pragma once

#include "cbc_definition.hpp"
#include "column_selection.hpp"
#include "pairsens_run.hpp"

#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The per-user settings of the pairSens tab's choices.
namespace pairsens_choice_keys {
// "directed" or "symmetric".
inline constexpr char definition[] = "pairsens/definition";
// "matrix", "hemi", "compared", "report", "groups" or "species".
inline constexpr char output[] = "pairsens/output";
// The column list as typed, such as "1-120,260-400"; empty for every column.
inline constexpr char columns[] = "pairsens/columns";
// The path of the species map, as typed.
inline constexpr char speciesMap[] = "pairsens/species_map";
// The replicates of CBC Tree.
inline constexpr char replicates[] = "pairsens/replicates";
} // namespace pairsens_choice_keys

// The pairSens tab's choices, in one compact row beside its panes: which changes count as CBCs,
// what Run shows (the CBC, hemi-CBC or compared-pairs matrix, the report, the groups or the
// species table), the columns counted, the species map of the species table, and the
// replicates of CBC Tree with its action. They are the options of helixor-cli pairsens and
// cbctree. Every change is stored in the settings at once, and a new row starts from the stored
// choices (stored values it does not know give the defaults).
class PairSensChoices : public QWidget {
    Q_OBJECT

  public:
    explicit PairSensChoices(QWidget* parent = nullptr);

    // The options of `helixor-cli pairsens` for these choices. Throws text_error when the
    // columns field holds no column list (with the list's own message), and when the species
    // table is chosen without a species map.
    pairsens_options options() const;
    // Whether Run shows a matrix (CBC, hemi-CBC or compared pairs) for `output`, which the
    // pairGrove tab can take.
    static bool isMatrix(pairsens_output output);

    cbc_definition definition() const;
    // The columns of the columns field; throws text_error as options() does.
    phylokit::column_selection columns() const;
    unsigned long replicates() const;

    // "CBC Tree": builds the CBC tree of the pairSens input and draws it with its CBCs.
    QAction* cbcTreeAction() const { return cbcTree; }

  private:
    void restore();
    void store() const;
    // The species map is asked for only where it is used: with the species table.
    void showSpeciesMapChoice();
    void chooseSpeciesMap();

    QComboBox* definitionChoice;
    QComboBox* outputChoice;
    QLineEdit* columnsField;
    QLineEdit* speciesMapField;
    QToolButton* speciesMapBrowse;
    QSpinBox* replicatesChoice;
    QAction* cbcTree;
};

/*
 * Keeps a row of radio buttons in step with a list of texts and lays them out in columns. Rebuild
 * numbers the buttons by item position, so an id in fGroup is also an index into fItems, and the
 * other methods depend on that.
 */
#include "platform/RadioGroup.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QRadioButton>

namespace lnv {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  new QGridLayout(this);
  // idClicked comes from clicks, not from setChecked, so SetItemIndex does not emit Click.
  connect(&fGroup, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

void TRadioGroup::SetItems(const QStringList& items) {
  const bool sameCount = items.size() == fItems.size();
  fItems = items;
  if (!sameCount) {
    Rebuild();
    return;
  }
  for (int i = 0; i < fItems.size(); ++i) fGroup.button(i)->setText(fItems[i]);
}

int TRadioGroup::ItemIndex() const { return fGroup.checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = fGroup.button(index)) {
    b->setChecked(true);
    return;
  }
  // Unchecking the last checked button of an exclusive group needs the exclusion off.
  if (QAbstractButton* checked = fGroup.checkedButton()) {
    fGroup.setExclusive(false);
    checked->setChecked(false);
    fGroup.setExclusive(true);
  }
}

void TRadioGroup::SetColumns(int columns) {
  columns = qMax(1, columns);
  if (columns == fColumns) return;
  fColumns = columns;
  Rebuild();
}

void TRadioGroup::Rebuild() {
  // Read first, since deleting the buttons loses the choice.
  const int chosen = ItemIndex();
  for (QAbstractButton* b : fGroup.buttons()) {
    fGroup.removeButton(b);
    delete b;
  }
  auto* grid = static_cast<QGridLayout*>(layout());
  // Rounded up: 5 items in 2 columns need 3 rows, and item 3 starts the second column.
  const int rows = (int(fItems.size()) + fColumns - 1) / fColumns;
  for (int i = 0; i < fItems.size(); ++i) {
    auto* b = new QRadioButton(fItems[i], this);
    fGroup.addButton(b, i);
    // Filled column by column, as the class library lays out its radio groups.
    grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
  }
  SetItemIndex(chosen < fItems.size() ? chosen : -1);
}

}  // namespace lnv

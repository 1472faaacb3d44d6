#pragma once
// The class library's radio group: a framed group of radio buttons made from a list of
// texts, one of which is chosen (ItemIndex, -1 for none). The buttons belong to the group;
// they are not components of the window.
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace lnv {

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  QStringList Items() const { return fItems; }
  // A list of another length makes new buttons; one of the same length only renames them.
  void SetItems(const QStringList& items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Columns() const { return fColumns; }
  void SetColumns(int columns);

 signals:
  // The user chose an item.
  void Click();

 private:
  void Rebuild();
  QStringList fItems;
  int fColumns = 1;
  QButtonGroup fGroup;
};

}  // namespace lnv

#pragma once
// The picture list: folder scan, mask, sort orders, slide-list files and the
// Open Folder command.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace lnv {

// Appends every picture of the folder (and of its subfolders with
// "Include Subfolders") that passes the mask to the list.
void ScanFolder(const QString& folder, QStringList& list);

// -1, 0 or 1 as the file of entry index1 is older, as old as, or newer than
// that of entry index2.
int CompareFileDates(const QStringList& list, int index1, int index2);

// Sorts the whole list by the SortFiles setting: 0 by name, 1 by file date,
// any other value keeps the order.
void SortPictureList(QStringList& list, int32_t sortFiles);

}  // namespace lnv

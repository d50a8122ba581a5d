#pragma once

#include <QString>
#include <QStringList>

#include "export/clsschrijfstock.h"

namespace xport {

// The package import's writer: the formats, the merge and the KBF records of clsschrijfstock,
// with the rows handed over as parallel arrays (one element per package row). The symbols are
// used as handed over: the text formats keep "prn" in their base names, while KBF files,
// written through `go`, turn it into "pr1". Without a security name a format's long-names
// setting falls back to the symbol, so every symbol still gets a file of its own.
class clsschrijfstock2 : public clsschrijfstock {
  public:
    void Isymbool(const QStringList& values) { symbols_ = values; }
    void Inaam(const QStringList& values) { names_ = values; }  // kept, not used
    void Idatum(const QStringList& values) { dates_ = values; }
    void Iopen(const QStringList& values) { opens_ = values; }
    void Ihigh(const QStringList& values) { highs_ = values; }
    void Ilow(const QStringList& values) { lows_ = values; }
    void Iclose(const QStringList& values) { closes_ = values; }
    void Ivolume(const QStringList& values) { volumes_ = values; }

    // Writes the rows of the arrays into the symbols' files of the chosen format; nothing for
    // no rows. (The history text of `raw` plays no part here.)
    void goraw() override;
    // The files the last goraw could not write (each reported and logged): a package import
    // that lost rows says so instead of counting its market as complete.
    int failedFiles() const { return failedFiles_; }

  private:
    QStringList symbols_, names_, dates_, opens_, highs_, lows_, closes_, volumes_;
    int failedFiles_ = 0;
};

}  // namespace xport

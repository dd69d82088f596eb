#pragma once

#include "core/KSN.h"
#include "planning/CoordSystemList.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

/** \brief The four-step choice of a coordinate system (continent, country, system, datum) over a list.
 *
 * What the coordinate-system dialog shows and keeps, without a window: the
 * four indices, the names each step offers, the details of the chosen
 * system (area, notation, default datum) and the proposal of the default
 * datum. Each step clamps its index to its list and fills the next one; a
 * change above the datum level proposes the system's default datum
 * (`AutoDatum`) until the user picks a datum. A number the list names but
 * no entry has shows as "?"; nothing is read outside the lists.
 */
class CoordSystemSelection
{
public:
    explicit CoordSystemSelection(const CoordSystemList& list) : mList(list) {}

    int32_t ContinentIndex = 0;
    int32_t CountryIndex = 0;
    int32_t SystemIndex = 0;
    int32_t DatumIndex = 0; //!< beyond the datum list when the proposal found no datum
    bool AutoDatum = false;

    /** \brief The opening: a continent index outside the list resets all four to 0; then fills every step. */
    void Open();
    /** \brief The user chose a continent: country, system and datum start from the top, datum proposed. */
    void ChooseContinent(int index);
    /** \brief The user chose a country: system and datum start from the top, datum proposed. */
    void ChooseCountry(int index);
    /** \brief The user chose a system: its details, datum proposed. */
    void ChooseSystem(int index);
    /** \brief The user chose a datum: no more proposals. */
    void ChooseDatum(int index);

    QStringList ContinentNames() const;
    QStringList CountryNames() const;
    QStringList SystemNames() const;
    QStringList DatumNames() const;

    QString AreaText() const { return mAreaText; }
    QString NotationText() const { return mNotationText; }
    QString DefaultDatumText() const { return mDefaultDatumText; }

    /** \brief The chosen system's number, nothing when the country names none. */
    std::optional<int32_t> SystemNumber() const;
    /** \brief The chosen datum's number, nothing when no datum is chosen. */
    std::optional<int32_t> DatumNumber() const;

private:
    const CoordContinent* continent() const;
    const CoordCountry* country() const;
    void fillCountries();
    void fillSystemsAndDatums();
    void showSystemDetails();

    const CoordSystemList& mList;
    QString mAreaText;
    QString mNotationText;
    QString mDefaultDatumText;
};

/** \brief The area of an area text "west word east word south word north more" in whole degrees.
 *
 * Each number is read as a decimal integer (a fraction is ignored); nothing
 * when one does not read or the text ends right after the fourth.
 */
std::optional<KsnGeoArea> ParseAreaText(const QString& text);

/** \brief Takes the indices and numbers of the chosen entries into `ksn` (the dialog's OK).
 *
 * A datum the proposal did not find becomes the country's first datum.
 * Returns false, changing nothing, when the country names no system or
 * datum the list has.
 */
bool TakeSelection(const CoordSystemSelection& selection, KSN& ksn);

/** \brief Reads arbitrary bytes as a coordinate-system list file and walks it as the coordinate-system dialog
 *  does (every continent, its countries, their systems; the details, the datum proposal and the OK); for
 *  fuzzing. Returns 0.
 */
int FuzzCoordSystemList(const uint8_t* data, std::size_t size);

#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

/** \brief A country or group of the coordinate-system list: the numbers of the systems and datums it offers.
 */
struct CoordCountry
{
    QString Name;
    std::vector<int32_t> SystemNumbers;
    std::vector<int32_t> DatumNumbers;
};

/** \brief A continent of the coordinate-system list with its countries. */
struct CoordContinent
{
    QString Name;
    std::vector<CoordCountry> Countries;
};

/** \brief One coordinate system of the list, by the geodetic library's number, with its details. */
struct CoordSystemEntry
{
    int32_t Number = 0;
    QString Name;
    QString Area;             //!< "west word east word south word north more", whole degrees
    QString Notation;         //!< what east and north mean
    QString DefaultDatum;     //!< the start of the proposed datum's name, before its first ","
    QString DefaultEllipsoid; //!< shown when no datum has the default-datum name
};

/** \brief One datum of the list, by the geodetic library's number. */
struct CoordDatum
{
    int32_t Number = 0;
    QString Name;
};

/** \brief The coordinate-system list: continents with countries that name systems and datums by number.
 *
 * Read from a UTF-16LE list file in four marked sections (systems, datums,
 * system details, systems by country), then repaired so that every level
 * has at least one entry and no text is empty ("?" stands in; a country
 * without numbers gets the number 1). `Faulty` tells that the file was
 * missing or needed a repair. The system and datum arrays are global to the
 * file; a country refers to them by number. Plain data.
 */
struct CoordSystemList
{
    std::vector<CoordContinent> Continents;
    std::vector<CoordSystemEntry> Systems;
    std::vector<CoordDatum> Datums;
    bool Faulty = false;

    /** \brief The system with that number, nullptr when none has it. */
    const CoordSystemEntry* system(int32_t number) const;
    /** \brief The datum with that number, nullptr when none has it. */
    const CoordDatum* datum(int32_t number) const;

    /** \brief Parses the text of a list file (after its byte-order mark) and repairs the result. */
    static CoordSystemList Parse(QStringView text);
    /** \brief Parses the bytes of a list file: the first two bytes are skipped, the rest is UTF-16LE. */
    static CoordSystemList FromFileBytes(const QByteArray& bytes);
};

/** \brief "Koordinatensysteme_Deutsch.lst" for the language named exactly "Deutsch", else the default list.
 */
QString CoordSystemListFileName(const QString& languageName);

/** \brief Reads the list of the current language from the dictionary folder.
 *
 * The folder is the profile value "Dictionary" of section "Settings"; a
 * folder without the file falls back to the copy shipped in the program's
 * folder. A missing or unreadable file gives the repaired empty list
 * (`Faulty`). Only regular files are read, at most a few megabytes.
 */
CoordSystemList LoadCoordinateSystemList();

/** \brief The message shown over the dialog when the list was faulty. */
QString CoordSystemListFaultMessage();

#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

/** \brief The classification of the processing-priority window: factors by temperature, passes and degree.
 *
 * A cell's priority d = fT x fP x fC picks class 1 (d < k1), 2 (d < k2),
 * 3 (d < k3) or 4. The defaults make class 1 "no more rolling" (below 80 C
 * or at 100 % and above), 2 low, 3 medium and 4 high priority, to match the
 * default legend's dark green, green, yellow and red. The table is a user
 * setting (profile section "Settings", value "Prioritaetstabelle").
 */
struct PriorityTable
{
    std::array<int32_t, 5> TemperatureThresholds{}; //!< t1 to t5, 0.1 degrees Celsius
    std::array<int32_t, 6> TemperatureFactors{};    //!< ft0 to ft5
    std::array<int32_t, 5> PassThresholds{};        //!< p1 to p5, passes
    std::array<int32_t, 6> PassFactors{};           //!< fp0 to fp5
    std::array<int32_t, 5> CompactionThresholds{};  //!< c1 to c5, degree of compaction x 10
    std::array<int32_t, 6> CompactionFactors{};     //!< fc0 to fc5
    std::array<int32_t, 3> ClassLimits{};           //!< k1 to k3
    std::array<QString, 4> ClassNames;              //!< legend labels of classes 1 to 4; empty unless set

    static PriorityTable defaults();

    /** \brief The 36 numbers in field order, separated by ";" (C locale). */
    QString numbersText() const;
    /** \brief Reads 36 integers separated by ";"; nothing when the text holds anything else. */
    static std::optional<PriorityTable> fromNumbersText(const QString& text);

    /** \brief The profile's table, or the defaults when it holds none or a broken one. Any thread. */
    static PriorityTable load();
    /** \brief Stores the table in the profile; false when the store refused. */
    bool save() const;

    bool operator==(const PriorityTable&) const = default;
};

/** \brief Priority class 1 to 4 of a cell: temperature in 0.1 C, passes, degree of compaction x 10. */
int PriorityClass(const PriorityTable& table, int temperature, int passes, int compaction);

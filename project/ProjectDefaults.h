#pragma once

#include <functional>

struct GlobalDataBlock;
struct LayerEntry;
struct MachineEntry;
struct ProjectCommandHooks;

/** \brief Entry 0 of every machine table: the default machine "unbekannt" of vehicle type "default". */
MachineEntry DefaultMachineEntry();

/** \brief Entry 0 of every layer table: "default", 100 mm, the neutral calibration line. */
LayerEntry DefaultLayerEntry();

/** \brief Runs `change` of the block's machine table holding the record queue's lock when it is the
 * program's table, which the site network and the receiver read under that lock alone.
 *
 * The record list's lock, under which the dialogs read, is the caller's: held
 * by the caller or by a thread that waits for the change (a load's reader).
 */
void ChangeMachineTable(GlobalDataBlock& block, const std::function<void()>& change);

/** \brief Machine table with entry 0 only. */
void ResetMachineTable(GlobalDataBlock& block);

/** \brief Layer table with entry 0 only. */
void ResetLayerTable(GlobalDataBlock& block);

/** \brief Removes every record from memory: empties the record list, clears the extent (flag and bounds)
 * and every machine row (newest record, last inserted element, list of positions).
 *
 * Holds the record-list lock, and the queue's lock for the newest records,
 * so that no other thread sees a half-cleared state. GUI thread.
 */
void RemoveAllRecords(GlobalDataBlock& block);

/** \brief `RemoveAllRecords`; the program's own block through `hooks.EmptyRecordList`, whose map cells name
 * its nodes. */
void RemoveAllRecords(GlobalDataBlock& block, const ProjectCommandHooks& hooks);

/** \brief Puts the project into the state of a project without a job site.
 *
 * In this order: unit choices metric; no job site, no comment, version
 * "2.0", no chassis number, no footer lines; the default end values; the
 * left window active; the default palettes; window types 0 (left) and 5
 * (right); the start-up settings (earthwork); the settings files read
 * (`hooks.LoadSettings`); no measuring points; layers "default" and the
 * current language's first working layer, which becomes current; the
 * default machine only; no records; the coordinate-system file read
 * (`hooks.ReadCoordinateSystem`). The section name stays. GUI thread.
 */
void ResetProjectDefaults(GlobalDataBlock& block, const ProjectCommandHooks& hooks);

/*
 * Creates the shared hook set, all members empty, on first call.
 */
#include "project/ProjectCommandHooks.h"

ProjectCommandHooks& projectCommandHooks()
{
    static ProjectCommandHooks hooks;
    return hooks;
}

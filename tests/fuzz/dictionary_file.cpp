// Dictionary files of the languages, read into the text table and written again.
#include "FuzzTarget.h"
#include "texts/Dictionary.h"

DORV_FUZZ_HARNESS(dictionary_file, FuzzDictionaryFile)

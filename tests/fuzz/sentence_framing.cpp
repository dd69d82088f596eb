// Bytes of the serial line, cut into sentences and fields.
#include "FuzzTarget.h"
#include "acquisition/SentenceFraming.h"

DORV_FUZZ_HARNESS(sentence_framing, FuzzSentenceFraming)

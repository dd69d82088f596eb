// Bytes of the serial line, turned into machine identities and records by the serial receiver.
#include "FuzzTarget.h"
#include "acquisition/SerialReceiver.h"

DORV_FUZZ_HARNESS(meter_sentences, FuzzMeterSentences)

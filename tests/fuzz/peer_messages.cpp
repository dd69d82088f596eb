// Requests and answers of partner PCs, whole and as they arrive in pieces.
#include "FuzzTarget.h"
#include "acquisition/ArchiveCodec.h"

DORV_FUZZ_HARNESS(peer_messages, FuzzPeerMessages)

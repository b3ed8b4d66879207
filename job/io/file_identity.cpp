/*
 * Requires both identities to be valid, since two unfilled ones would agree on their zeros.
 */
#include "job/io/file_identity.h"

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.valid && b.valid && a.device == b.device && a.index == b.index;
}

// The tests' side of the signed file lists: the list building and signing
// of the publishing tool (tools/pendrel/core) under the names the tests
// use, and the tests' 1024-bit key pair.
#pragma once

#include "tools/pendrel/core/list_builder.h"
#include "tools/pendrel/core/list_signing.h"

namespace zel_list_signer {

using pendrel::ListFile;
using pendrel::ListXml;
using pendrel::SignList;

// The test key pair, compiled in. Only test builds trust its public half.
const char* TestListPrivateKeyPem();
const char* TestListPublicKeyPem();

}  // namespace zel_list_signer

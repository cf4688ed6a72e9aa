/*
 * Supplies the same table from the functions linked into the test binary, so the tests run without
 * the DLL; it is never null.
 */
#include "envelope/tests/quillon_binding.h"

const QuillonApi* BindQuillon() {
  static const QuillonApi api = {genSymmetricKey,    getAsymmetricalPublicKey, getAsymmetricalPrivateKey,
                                 gmEnvelopePacked,   gmEnvelopeUnpacked,       gmPublicKeyEncrypt,
                                 gmPrivateKeyDecrypt, gmSign,                  gmVerify};
  return &api;
}

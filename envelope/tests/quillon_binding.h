// The nine exports as the tests reach them: linked in natively, or from the
// real Quillon.dll bound by ordinal under Wine.
#pragma once

#include "envelope/quillon.h"

struct QuillonApi {
  decltype(&::genSymmetricKey) genSymmetricKey;
  decltype(&::getAsymmetricalPublicKey) getAsymmetricalPublicKey;
  decltype(&::getAsymmetricalPrivateKey) getAsymmetricalPrivateKey;
  decltype(&::gmEnvelopePacked) gmEnvelopePacked;
  decltype(&::gmEnvelopeUnpacked) gmEnvelopeUnpacked;
  decltype(&::gmPublicKeyEncrypt) gmPublicKeyEncrypt;
  decltype(&::gmPrivateKeyDecrypt) gmPrivateKeyDecrypt;
  decltype(&::gmSign) gmSign;
  decltype(&::gmVerify) gmVerify;
};

// Null when the library could not be bound.
const QuillonApi* BindQuillon();

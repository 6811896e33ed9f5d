// Verify where its libraries are not built (Windows): the calls are there,
// and say why they cannot run.
#include "api/api_internal.h"

#include "words/words.h"

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_verify(dravonis_disc *, const dravonis_verify_options *,
                                                  const dravonis_callbacks *, dravonis_verify_summary *)
{
    return Guarded([&] { return Fail(DRAVONIS_ERR_STATE, VerifyUnavailableText()); });
}

DRAVONIS_API dravonis_result dravonis_disc_verify_track(const dravonis_disc *, size_t, dravonis_verify_track *)
{
    return Guarded([&] { return Fail(DRAVONIS_ERR_STATE, VerifyUnavailableText()); });
}

} // extern "C"

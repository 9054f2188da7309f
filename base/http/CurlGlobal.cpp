/*
 * Initialises libcurl; cleanup runs only if that succeeded.
 */
#include "base/http/CurlGlobal.h"

#include <curl/curl.h>

CurlGlobal::CurlGlobal() : m_ok(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlGlobal::~CurlGlobal()
{
    if (m_ok)
        curl_global_cleanup();
}

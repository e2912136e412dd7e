// Speech through SAPI, with an installed Korean voice (language 412), found
// among the classic voices and those of Windows' own speech (OneCore).
#include "speech/system_voice.h"

// windows.h first: sapi.h needs its types.
#include <windows.h>

#include <sapi.h>

#include <memory>
#include <string>

namespace hwirodam {

namespace {

// A little slower than the voice's own pace, as the page's 0.9.
constexpr long SPEECH_RATE = -1;

// Searched in this order; the first category with a matching voice wins.
constexpr const wchar_t* VOICE_CATEGORIES[] = {
    SPCAT_VOICES, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech_OneCore\\Voices"};

// Nulls the caller's pointer too, so releasing twice, or releasing what was never created, does
// nothing.
template <typename T>
void release(T*& p) {
    if (p != nullptr) p->Release();
    p = nullptr;
}

std::wstring wide(const std::string& text) {
    // The first call measures and the second fills. The length is given explicitly, so n counts no
    // terminator, and empty or failing input gives an empty string.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    }
    return out;
}

// The state shared by the three functions of one Voice. Once connect has set korean, voice is
// non-null; say and stop rely on that.
struct Sapi {
    ISpVoice* voice = nullptr;
    bool tried = false;
    bool korean = false;
    bool com = false;

    Sapi() = default;
    Sapi(const Sapi&) = delete;
    Sapi& operator=(const Sapi&) = delete;
    ~Sapi() {
        // The voice goes before COM is closed, since its interface must not be used afterwards.
        // CoUninitialize has to run on the thread that called connect.
        release(voice);
        if (com) CoUninitialize();
    }

    // The caller owns the returned token and must release it; null means that neither category has
    // a Korean voice.
    ISpObjectToken* korean_token() {
        for (const wchar_t* category_id : VOICE_CATEGORIES) {
            ISpObjectTokenCategory* category = nullptr;
            if (FAILED(CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL,
                                        IID_ISpObjectTokenCategory,
                                        reinterpret_cast<void**>(&category)))) {
                continue;
            }
            IEnumSpObjectTokens* tokens = nullptr;
            ISpObjectToken* token = nullptr;
            if (SUCCEEDED(category->SetId(category_id, FALSE)) &&
                SUCCEEDED(category->EnumTokens(L"Language=412", nullptr, &tokens)) &&
                tokens != nullptr) {
                ULONG fetched = 0;
                // Next reports an exhausted list with S_FALSE, which passes FAILED, so the count
                // is checked as well.
                if (FAILED(tokens->Next(1, &token, &fetched)) || fetched != 1) token = nullptr;
            }
            release(tokens);
            release(category);
            if (token != nullptr) return token;
        }
        return nullptr;
    }

    bool connect() {
        if (tried) return korean;
        tried = true;
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE, for COM already open on this thread, counts as success and needs its own
        // CoUninitialize. RPC_E_CHANGED_MODE means COM is open in another mode: it can be used,
        // but must not be closed here.
        com = SUCCEEDED(init);
        if (FAILED(init) && init != RPC_E_CHANGED_MODE) return false;
        ISpObjectToken* token = korean_token();
        if (token == nullptr) return false;
        if (SUCCEEDED(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                       reinterpret_cast<void**>(&voice))) &&
            SUCCEEDED(voice->SetVoice(token))) {
            voice->SetRate(SPEECH_RATE);
            korean = true;
        } else {
            release(voice);
        }
        release(token);
        return korean;
    }
};

}  // namespace

Voice system_voice() {
    // Each function holds a share, so the connection lasts until the last copy of them is gone.
    auto sapi = std::make_shared<Sapi>();
    return {[sapi] { return sapi->connect(); },
            [sapi](const std::string& text) {
                if (!sapi->korean || text.empty()) return;
                const std::wstring words = wide(text);
                // SPF_ASYNC queues the words and returns at once; SPF_IS_NOT_XML keeps a "<" in
                // the text from being parsed as markup.
                sapi->voice->Speak(words.c_str(), SPF_ASYNC | SPF_IS_NOT_XML, nullptr);
            },
            [sapi] {
                if (sapi->korean)
                    sapi->voice->Speak(nullptr, SPF_ASYNC | SPF_PURGEBEFORESPEAK, nullptr);
            }};
}

}  // namespace hwirodam

#pragma once

namespace tezmo::services
{

/** The chat service's application id of tezmo, sent in the rich-presence handshake. */
inline constexpr const char* discordApplicationId = "1187741942393405450";

/** tezmo's download page: the presence's "Website" button and where updates come from. */
inline constexpr const char* websiteUrl = "https://tezmo.app/download";

/** The update document an update check reads. */
inline constexpr const char* updateDocumentUrl = "https://tezmo.app/version.json";

} // namespace tezmo::services

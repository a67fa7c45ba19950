# A certificate authority for tests, made by the build in the build tree (never committed): the HTTPS
# stand-ins serve a certificate it signed, and the clients under test trust it explicitly.
#   ca.pem            the authority's certificate
#   ca_trusted.pem    the same in OpenSSL's TRUSTED CERTIFICATE form (trust settings after the DER)
#   server.pem/.key   the stand-ins' certificate and key: the loopback names, the VodiDUD host names and the
#                     build's default web origin and office tools download origin (for `./dev run`)
#   other_ca.pem      an unrelated authority, for tests of a bundle that does not vouch for the server
find_program(CT_OPENSSL_PROGRAM openssl REQUIRED)

set(CT_TEST_CA_DIR "${CMAKE_BINARY_DIR}/test_ca")
set(CT_TEST_CA_SCRIPT "${CMAKE_BINARY_DIR}/test_ca_generate.sh")
file(WRITE "${CT_TEST_CA_SCRIPT}" [=[
set -eu
openssl=$1
dir=$2
mkdir -p "$dir"
cd "$dir"
cat > server.ext <<'CONF'
basicConstraints=CA:FALSE
keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,DNS:corvane-talvo.invalid,DNS:downloads.corvane-talvo.invalid,IP:127.0.0.1,IP:::1,DNS:vodidud.com,DNS:*.vodidud.com,DNS:vodidud.chat,DNS:vodidud-staging.com,DNS:*.vodidud-staging.com,DNS:dovuve.com,DNS:*.dovuve.com,DNS:router.corvane-talvo.invalid,DNS:vodidud.invalid
CONF
"$openssl" req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "/CN=Corvane Talvo Test CA" \
  -keyout ca.key -out ca.pem -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
"$openssl" x509 -in ca.pem -trustout -addtrust serverAuth -out ca_trusted.pem
"$openssl" req -newkey rsa:2048 -nodes -sha256 -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
"$openssl" x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 3650 \
  -extfile server.ext -out server.pem 2>/dev/null
"$openssl" req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "/CN=Unrelated Test CA" \
  -keyout other_ca.key -out other_ca.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
]=])

add_custom_command(
  OUTPUT "${CT_TEST_CA_DIR}/ca.pem" "${CT_TEST_CA_DIR}/ca_trusted.pem" "${CT_TEST_CA_DIR}/server.pem"
         "${CT_TEST_CA_DIR}/server.key" "${CT_TEST_CA_DIR}/other_ca.pem"
  COMMAND sh "${CT_TEST_CA_SCRIPT}" "${CT_OPENSSL_PROGRAM}" "${CT_TEST_CA_DIR}"
  DEPENDS "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Generating the test certificate authority"
  VERBATIM)
add_custom_target(ct_test_ca DEPENDS "${CT_TEST_CA_DIR}/ca.pem")

ct_build_paths(CT_TEST_CA_DIR=${CT_TEST_CA_DIR})

#!/usr/bin/python3
"""A throwaway SMTP server on loopback for the mail tests.

Makes a CA and a server certificate (for 127.0.0.1 only) at start, listens on three free
ports of 127.0.0.1 and prints one JSON line with them:

  starttls  plain connection offering STARTTLS (required before MAIL) and AUTH (also before TLS)
  smtps     TLS from the first byte, AUTH offered
  plain     no TLS, no AUTH: an internal relay

Every accepted message is written to OUT/NNNN.eml with OUT/NNNN.json beside it: the envelope,
the listener, the client's port (one per connection), whether the session was encrypted and
the message as Python's own e-mail parser reads it (decoded subject, parts, file names).
The certificate files are written to OUT/../certs. Recipients listed with --reject are refused
at RCPT with a 550 reply, senders listed with --reject-sender at MAIL with 553; AUTH accepts
only --user/--password. The server stops when its standard input closes or after --lifetime s.
"""
import argparse
import asyncio
import datetime
import email
import email.policy
import hashlib
import ipaddress
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID


def _name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def make_ca(text):
    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder().subject_name(_name(text)).issuer_name(_name(text))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                         content_commitment=False, key_encipherment=False,
                                         data_encipherment=False, key_agreement=False,
                                         encipher_only=False, decipher_only=False), critical=True)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_server_cert(ca_key, ca_cert):
    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder().subject_name(_name("127.0.0.1")).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                           critical=False)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def key_pem(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def describe(content):
    msg = email.message_from_bytes(content, policy=email.policy.default)
    parts = []
    for part in (msg.walk() if msg.is_multipart() else [msg]):
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        entry = {
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "transfer_encoding": (part.get("Content-Transfer-Encoding") or "").lower(),
            "filename": part.get_filename(),
            "size": len(payload),
            "sha256": hashlib.sha256(payload).hexdigest(),
        }
        if part.get_content_maintype() == "text" and not part.get_filename():
            entry["text"] = payload.decode(part.get_content_charset() or "ascii")
        parts.append(entry)
    raw = email.message_from_bytes(content, policy=email.policy.compat32)
    return {
        "subject": str(msg.get("Subject", "")),
        "raw_subject": str(raw.get("Subject", "")),
        "from": str(msg.get("From", "")),
        "to": str(msg.get("To", "")),
        "cc": str(msg.get("Cc", "")),
        "bcc": str(msg.get("Bcc", "")),
        "mime_version": str(msg.get("MIME-Version", "")),
        "content_type": msg.get_content_type(),
        "parts": parts,
        "defects": [type(d).__name__ for d in msg.defects],
    }


class Handler:
    counter = 0
    lock = threading.Lock()

    def __init__(self, listener, out, reject, reject_sender):
        self.listener = listener
        self.out = out
        self.reject = reject
        self.reject_sender = reject_sender

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if address.lower() in self.reject_sender:
            return "553 5.7.1 <%s>: Sender address rejected: not owned by user" % address
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.reject:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown in local recipient table" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with Handler.lock:
            Handler.counter += 1
            seq = Handler.counter
        content = envelope.original_content or envelope.content
        base = os.path.join(self.out, "%04d" % seq)
        with open(base + ".eml", "wb") as f:
            f.write(content)
        info = {
            "seq": seq,
            "listener": self.listener,
            "peer_port": session.peer[1] if session.peer else 0,
            "tls": self.listener == "smtps" or session.ssl is not None,
            "authenticated": bool(getattr(session, "authenticated", False)),
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "message": describe(content),
        }
        # The description lands last, so a reader never sees a half-written message.
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            json.dump(info, f, ensure_ascii=False)
        os.replace(base + ".tmp", base + ".json")
        return "250 2.0.0 Ok: queued as %04d" % seq


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--reject", action="append", default=[])
    p.add_argument("--reject-sender", action="append", default=[])
    p.add_argument("--user", default="sales")
    p.add_argument("--password", default="secret")
    p.add_argument("--size", type=int, default=33554432)
    p.add_argument("--lifetime", type=float, default=300)
    a = p.parse_args()

    out = os.path.abspath(a.out)
    certs = os.path.join(os.path.dirname(out), "certs")
    os.makedirs(out, exist_ok=True)
    os.makedirs(certs, exist_ok=True)
    ca_key, ca_cert = make_ca("QXR Test CA")
    _, other_ca = make_ca("QXR Other CA")
    key, cert = make_server_cert(ca_key, ca_cert)
    paths = {n: os.path.join(certs, n) for n in ("ca.pem", "other-ca.pem", "server.pem", "server.key")}
    for n, data in (("ca.pem", pem(ca_cert)), ("other-ca.pem", pem(other_ca)),
                    ("server.pem", pem(cert) + pem(ca_cert)), ("server.key", key_pem(key))):
        with open(paths[n], "wb") as f:
            f.write(data)
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(paths["server.pem"], paths["server.key"])

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login == a.user.encode() and auth_data.password == a.password.encode())
        return AuthResult(success=ok, handled=False)

    reject = {r.lower() for r in a.reject}
    reject_sender = {r.lower() for r in a.reject_sender}
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory(listener, **kw):
        handler = Handler(listener, out, reject, reject_sender)
        return lambda: SMTP(handler, hostname="qxr-test", data_size_limit=a.size, loop=loop, **kw)

    servers = {
        "starttls": loop.run_until_complete(loop.create_server(
            factory("starttls", tls_context=tls, require_starttls=True, authenticator=authenticator,
                    auth_require_tls=False), host="127.0.0.1", port=0)),
        "smtps": loop.run_until_complete(loop.create_server(
            factory("smtps", authenticator=authenticator, auth_require_tls=False),
            host="127.0.0.1", port=0, ssl=tls)),
        "plain": loop.run_until_complete(loop.create_server(factory("plain"), host="127.0.0.1", port=0)),
    }
    ready = {n: s.sockets[0].getsockname()[1] for n, s in servers.items()}
    ready.update({"ca": paths["ca.pem"], "other_ca": paths["other-ca.pem"], "out": out})
    print(json.dumps(ready), flush=True)

    def wait_for_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_stdin, daemon=True).start()
    loop.call_later(a.lifetime, loop.stop)
    loop.run_forever()
    for s in servers.values():
        s.close()


if __name__ == "__main__":
    main()

# Replaces the credentials prompt's truncated key in the template POT by
# the whole key KEY.
file(READ "${POT}" pot)
string(REPLACE "msgid \"Enter credentials for \"" "msgid \"${KEY}\"" pot "${pot}")
file(WRITE "${POT}" "${pot}")

// Brings the stream in PAYLOAD_FILE into the link, unchanged.

    .section .payload, "a"
    .incbin PAYLOAD_FILE

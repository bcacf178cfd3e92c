# Generated order messages for the demo and the benchmark. Source this file.
# order_message NUMBER [ATTACHMENT_BYTES] [BODY_LINES]   writes one RFC 5322 message to stdout

ORDER_CUSTOMERS=("Anna Müller" "Jonas Weber" "Lea Fischer" "Tom Becker" "Mia Schäfer" "Ben Koch" "Emma Wagner")
ORDER_ITEMS=("Espresso beans 1 kg" "Milk frother" "Tea sampler" "Ceramic mug" "Grinder" "Filter papers")

order_message() {
  local number=$1 attachment=${2:-0} lines=${3:-8}
  local customer=${ORDER_CUSTOMERS[$((number % ${#ORDER_CUSTOMERS[@]}))]}
  local item=${ORDER_ITEMS[$((number % ${#ORDER_ITEMS[@]}))]}
  local quantity=$(( number % 5 + 1 ))
  local amount
  amount=$(printf "%d.%02d" $(( (number * 37) % 200 + 5 )) $(( (number * 13) % 100 )))
  local date
  date=$(date -R -d "2026-11-01 +$((number % 28)) days +$((number % 24)) hours")
  local boundary="=_order_${number}_boundary"
  printf 'From: "Webshop" <shop@webshop.example>\r\n'
  printf 'To: orders@demo.example\r\n'
  printf 'Subject: New order %d\r\n' "$number"
  # The journal keeps only the letters, digits, '@' and '.' of a Message-ID: the dot keeps the number and
  # the random part apart (order-1-2345 and order-12-345 would both be order12345).
  printf 'Message-ID: <order-%d.%s@webshop.example>\r\n' "$number" "$RANDOM"
  printf 'Date: %s\r\n' "$date"
  printf 'MIME-Version: 1.0\r\n'
  if [ "$attachment" -gt 0 ]; then
    printf 'Content-Type: multipart/mixed; boundary="%s"\r\n\r\n' "$boundary"
    printf -- '--%s\r\n' "$boundary"
  fi
  printf 'Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
  printf 'Thank you for your order.\r\n\r\n'
  printf 'Order number: %d\r\n' "$number"
  printf 'Customer: %s\r\n' "$customer"
  printf 'Item: %s\r\n' "$item"
  printf 'Quantity: %d\r\n' "$quantity"
  printf 'Amount: %s\r\n' "$amount"
  local i
  for ((i = 0; i < lines; i++)); do
    printf 'Note %d: delivery within three working days, packed with care, shipped from the central store.\r\n' "$i"
  done
  if [ "$attachment" -gt 0 ]; then
    printf -- '\r\n--%s\r\n' "$boundary"
    printf 'Content-Type: application/pdf; name="invoice-%d.pdf"\r\n' "$number"
    printf 'Content-Disposition: attachment; filename="invoice-%d.pdf"\r\n' "$number"
    printf 'Content-Transfer-Encoding: base64\r\n\r\n'
    head -c "$attachment" /dev/urandom | base64 -w 76 | sed 's/$/\r/'
    printf -- '--%s--\r\n' "$boundary"
  fi
}
